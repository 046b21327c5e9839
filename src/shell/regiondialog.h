#pragma once

#include "shell/regions.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
namespace kzo {
class GradientPanel;
class ThemedButton;
} // namespace kzo

// The region dialog: pick one region when a screen needs a single region.
class TdlgRegion : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgRegion(QWidget *owner = nullptr);

    // The selector's entries without the leading pseudo entries.
    void setItems(const QList<regions::Item> &selectorItems);
    // The chosen row's region id; 0 when no row is selected.
    int chosenId() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kzo::GradientPanel *Panel;
    QLabel *cxLabel1;
    QListWidget *Regions;
    QLabel *cxLabel2;
    kzo::ThemedButton *cxButton1;
    kzo::ThemedButton *cxButton2;
};

// The selector's entries as the dialog lists them: leading "All Regions",
// "Multiple Regions", "All Customers", "Multiple Customers" removed in turn.
QList<regions::Item> regionDialogItems(QList<regions::Item> selectorItems);

std::unique_ptr<TdlgRegion> createRegionDialog(QWidget *owner, const QList<regions::Item> &selectorItems);

// Shows the dialog over `owner` with the region selector's entries and
// returns the confirmed row's region id (so two regions of one name are
// told apart); 0 when cancelled or no row is chosen.
int ChooseRegion(QWidget *owner, const QList<regions::Item> &selectorItems);
// Tests answer it by its objectName with the index of the chosen entry
// among the listed names (-1: cancelled).
