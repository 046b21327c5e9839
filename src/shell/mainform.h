#pragma once

#include "platform/theme.h"
#include "shell/maindata.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTabWidget>
#include <QTabBar>
#include <QTimer>

class TSplashForm;
class QMenuBar;
namespace kzo {
class GradientPanel;
}

// The main window: holds the state of the log-in that every screen reads
// (edition, theme, DPI, logged-in user through MainData), runs the start-up
// and hosts the screens as tabs.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window's widgets only; FormCreate runs the start-up.
    explicit TMainForm(TMainData *data, const QStringList &arguments, QWidget *parent = nullptr);
    ~TMainForm() override;

    TMainData &data() const { return *m_data; }
    // The edition name (the invisible label "Programma").
    QString edition() const { return Programma->text(); }
    void setEdition(const QString &e) { Programma->setText(e); }
    QStringList arguments() const { return m_args; }
    // The first command-line parameter, or empty.
    QString firstParameter() const { return m_args.size() > 1 ? m_args.at(1) : QString(); }

    // Creation handler: sizes the window and runs the start-up.
    void FormCreate();

    // Options string effects: the menu bar and the tabs of the tab host.
    void ShowMenuBar(bool shown);
    void ShowTabs(bool shown);

    // The Exit action.
    void Exit1Click();

    QLabel *Programma;
    QLabel *lblProgram;
    QLabel *RegionLabel;
    QTimer *TimerKeepAlive;
    QTabWidget *PageControl;
    kzo::GradientPanel *Panel;
    QMenuBar *MainMenu;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void InitializeApplication();
    void TimerKeepAliveTimer();
    void FormActivate();

    TMainData *m_data;
    QStringList m_args;
    bool m_keepAliveReported = false;
    int m_protocolPort = 3306; // 3306 or 443 as the edition table says; the real port may differ
    bool m_closing = false;
};

// The one main window and data module of the running program.
TMainForm *MainForm();
void setMainForm(TMainForm *form);
