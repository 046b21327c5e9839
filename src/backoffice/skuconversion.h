#pragma once

// The SKU conversion table screen (tab "SKUConversion"). The rules live in
// backoffice/conversions.h.

#include "shell/kzoframe.h"

class QLabel;
class QTableView;
class RetypingModel;
class TMainData;

class TfrmSKUConversion : public TfrmKZOFrame
{
    Q_OBJECT
public:
    explicit TfrmSKUConversion(TMainData &data, QWidget *parent = nullptr);

    void Initialize() override;
    void ConnectionRestored() override;
    // A row still being typed is posted before the tab closes; when it
    // cannot be, the tab stays open on it.
    void TabSheetClosing(QObject *sender, bool &allowChange) override;

public Q_SLOTS:
    void btnToevoegenClick();
    void btnVerwijderenClick();
    void btnPostClick();

private:
    QLabel *lblCaption;
    QTableView *Grid;
    kzo::ThemedButton *btnToevoegen;
    kzo::ThemedButton *btnVerwijderen;
    kzo::ThemedButton *btnPost;

    void showError(const QString &message);

    TMainData &m_data;
    RetypingModel *m_model;
};
