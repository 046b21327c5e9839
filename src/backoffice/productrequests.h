#pragma once

// The product requests (tab "ProductRequests"): the rows of
// jos_kzo_productrequests as a read-only list. The search field and the
// three buttons beside the list have no function yet.

#include "shell/kzoframe.h"

class QLabel;
class QLineEdit;
class QTableView;
class TMainData;

class TfrmProductRequests : public TfrmKZOFrame
{
    Q_OBJECT
public:
    explicit TfrmProductRequests(TMainData &data, QWidget *parent = nullptr);
    void ConnectionRestored() override;

private:
    QTableView *cxGrid1;
    QLabel *cxLabel1;
    QLineEdit *cxTextEdit1;
    kzo::ThemedButton *cxButton1; // "Create new request"
    kzo::ThemedButton *cxButton2; // "Edit request"
    kzo::ThemedButton *cxButton3; // "Export Request(s)"

    TMainData &m_data;
};
