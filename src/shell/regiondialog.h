#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
namespace kzo {
class GradientPanel;
class ThemedButton;
}

// The region dialog: pick one region when a screen needs a single region.
class TdlgRegion : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgRegion(QWidget *owner = nullptr);

    // The selector's entries without the leading pseudo entries.
    void setItems(const QStringList &selectorItems);
    // The chosen row's text; empty when no row is selected.
    QString chosen() const;

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1;
    QListWidget *Regions;
    QLabel *cxLabel2;
    kzo::ThemedButton *cxButton1;
    kzo::ThemedButton *cxButton2;
};

// The selector's entries as the dialog lists them: leading "All Regions",
// "Multiple Regions", "All Customers", "Multiple Customers" removed in turn.
QStringList regionDialogItems(QStringList selectorItems);

std::unique_ptr<TdlgRegion> createRegionDialog(QWidget *owner, const QStringList &selectorItems);

// Shows the dialog over `owner` with the region selector's entries and
// returns the confirmed row's text; empty when cancelled.
QString ChooseRegion(QWidget *owner, const QStringList &selectorItems);

// Tests answer the dialog through a hook: given the listed entries, the
// chosen one (empty: cancelled).
using RegionDialogHook = std::function<QString(const QStringList &items)>;
void setRegionDialogHook(RegionDialogHook hook);
