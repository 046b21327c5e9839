#include "shell/kzoframe.h"

#include "platform/taborder.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QFont tahoma(int pixels)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    return f;
}
} // namespace

TfrmKZOFrame::TfrmKZOFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKZOFrame"));
    resize(1020, 730);
    setFont(tahoma(12));

    Panel = kzo::addPanel(this);

    auto *panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The same distance between the controls of a screen, between the
    // screen and its bottom row, and between the bottom row's buttons: two
    // buttons side by side never read as one bar.
    panelLayout->setSpacing(6);
    m_content = new QVBoxLayout;
    m_content->setSpacing(6);
    panelLayout->addLayout(m_content, 1);

    btnSluiten = new kzo::ThemedButton(QStringLiteral("Back (F5)"), Panel);
    btnSluiten->setObjectName(QStringLiteral("btnSluiten"));
    btnSluiten->setFixedSize(75, 25);
    btnSluiten->setFont(tahoma(11));
    connect(btnSluiten, &QPushButton::clicked, this, &TfrmKZOFrame::btnSluitenClick);

    m_bottom = new QHBoxLayout;
    m_bottom->setContentsMargins(8, 0, 8, 8); // clear of the window's edge and the status bar
    m_bottom->setSpacing(6);
    m_bottom->addStretch(1);
    m_bottom->addWidget(btnSluiten);
    panelLayout->addLayout(m_bottom);
    panelLayout->setAlignment(m_bottom, Qt::AlignBottom); // also while the screen adds nothing
}

TfrmKZOFrame::~TfrmKZOFrame() = default;

void TfrmKZOFrame::applyTheme(const kzo::TTheme &theme, bool gradient, bool themedBack)
{
    if (gradient)
        Panel->setGradient(theme.ColorGradientStart, theme.ColorGradientStop);
    if (themedBack)
        kzo::themeButton(btnSluiten, theme);
}

void TfrmKZOFrame::placeActionsLast(const QList<QWidget *> &buttons)
{
    kzo::setTabOrderLast(Panel, QList<QWidget *>(buttons) << btnSluiten);
}

void TfrmKZOFrame::TabSheetClosing(QObject *sender, bool &allowChange)
{
    allowChange = true;
}

void TfrmKZOFrame::btnSluitenClick()
{
    // The window holding the frame (for a screen on a tab: the main window).
    // A frame that is a window of its own has nobody to ask.
    if (QWidget *host = parentWidget())
        QCoreApplication::postEvent(host->window(), new kzo::CloseTabEvent);
}
