#include "shell/dialogs.h"

#include <QRegularExpression>

#include "db/connection.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

using kzo::GradientPanel;
using kzo::ThemedButton;
using kzo::centreOver;
using kzo::pixelFont;
using kzo::setFontFamily;

namespace {

MessageHook g_messageHook;
YesNoHook g_yesNoHook;
QPointer<kzo::db::Connection> g_watched;

QFont namedFont(const QString &family, int pixels)
{
    QFont f(family);
    f.setPixelSize(pixels);
    return f;
}

// num / den rounded to the nearest whole number, halves to the even one
// (num >= 0, den > 0). Exact, so a true half is never lost to floating point.
int roundHalfEven(qint64 num, qint64 den)
{
    qint64 q = num / den;
    const qint64 twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && (q % 2) != 0))
        ++q;
    return int(q);
}

// A frameless dialog with a gradient panel filling it, whose layout may
// squeeze below its contents: the width follows the text, not the widgets.
GradientPanel *addPanel(QDialog *dialog)
{
    GradientPanel *panel = kzo::addPanel(dialog);
    dialog->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    return panel;
}

// Runs a dialog modally and frees it, unless its owner took it down meanwhile.
template<typename Dialog>
int runAndFree(std::unique_ptr<Dialog> dialog)
{
    QPointer<Dialog> alive(dialog.get());
    const int result = dialog->exec();
    if (!alive)
        (void)dialog.release();
    return result;
}

} // namespace

// ---- Message box

TdlgMessage::TdlgMessage(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgMessage"));
    Panel = addPanel(this);

    lblDisplay = new QLabel(Panel);
    lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    lblDisplay->setFont(pixelFont(lblDisplay->font(), 13, true));
    lblDisplay->setAlignment(Qt::AlignCenter);
    lblDisplay->setWordWrap(false);
    lblDisplay->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    RzButton1 = new ThemedButton(QStringLiteral("OK"), Panel);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setFixedSize(73, 27);
    RzButton1->setFont(pixelFont(RzButton1->font(), 13));
    RzButton1->setDefault(true); // Enter closes; Escape closes through reject()
    connect(RzButton1, &QPushButton::clicked, this, [this] { done(1); });

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(0, 24, 0, 16);
    layout->addWidget(lblDisplay);
    layout->addStretch(1);
    layout->addWidget(RzButton1, 0, Qt::AlignHCenter);

    resize(716, 117);
}

// ---- Yes/no question

TdlgYesNo::TdlgYesNo(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgYesNo"));
    Panel = addPanel(this);

    lblDisplay = new QLabel(Panel);
    lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    lblDisplay->setFont(pixelFont(lblDisplay->font(), 19));
    lblDisplay->setWordWrap(false);
    lblDisplay->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto makeButton = [this](const char *name, const QString &caption, int result) {
        auto *b = new ThemedButton(caption, Panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(75, 25);
        b->setFont(pixelFont(b->font(), 17));
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    cxButton1 = makeButton("cxButton1", QStringLiteral("&Yes"), 1);
    cxButton2 = makeButton("cxButton2", QStringLiteral("&No"), 2);
    setTabOrder(cxButton1, cxButton2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addSpacing(40);
    buttons->addWidget(cxButton2);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(40, 41, 0, 32);
    layout->addWidget(lblDisplay);
    layout->addStretch(1);
    layout->addLayout(buttons);

    resize(495, 172);
}

void TdlgYesNo::keyPressEvent(QKeyEvent *event)
{
    // No cancel button: Escape leaves the question open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Routines

int messageDialogWidth(int chars, int dpi)
{
    return roundHalfEven((qint64(chars) * 8 + 12) * dpi, 96);
}

int yesNoDialogWidth(int chars, int dpi)
{
    return roundHalfEven((qint64(chars) * 11 + 10) * dpi, 96);
}

std::unique_ptr<TdlgMessage> createMessageDialog(QWidget *owner, const QString &text)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgMessage>(owner);
    kzo::themeButton(dlg->RzButton1, t);
    dlg->Panel->setGradient(t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    setFontFamily(dlg->lblDisplay, t.ShopFont);
    dlg->lblDisplay->setText(text);
    dlg->setFixedSize(messageDialogWidth(int(text.size()), t.DPISize), 117);
    return dlg;
}

std::unique_ptr<TdlgYesNo> createYesNoDialog(QWidget *owner, const QString &text, bool focusNo)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgYesNo>(owner);
    kzo::themeButton(dlg->cxButton1, t);
    kzo::themeButton(dlg->cxButton2, t);
    setFontFamily(dlg->lblDisplay, t.ShopFont);
    dlg->Panel->setGradient(t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    if (focusNo) {
        QWidget::setTabOrder(dlg->cxButton2, dlg->cxButton1);
        dlg->cxButton2->setFocus();
    } else {
        dlg->cxButton1->setFocus();
    }
    dlg->setFixedSize(yesNoDialogWidth(int(text.size()), t.DPISize), 172);
    dlg->lblDisplay->setText(text);
    return dlg;
}

void watchConnectionForMessages(kzo::db::Connection *connection)
{
    g_watched = connection;
}

void ShowMessageDialog(QWidget *owner, const QString &text)
{
    if (g_watched && g_watched->isLossMessage(text))
        return;
    if (const MessageHook hook = g_messageHook) {
        hook(text);
        return;
    }
    runAndFree(createMessageDialog(owner, text));
}

void ShowDbError(QWidget *owner, const kzo::db::DbError &error)
{
    if (error.isConnectionLost())
        return;
    ShowMessageDialog(owner, error.message());
}

QString refusedSaveText(const kzo::db::DbError &error, const QList<QPair<QString, QString>> &captions)
{
    // The server names the column as "column 'name'" (too long, NULL, wrong characters).
    static const QRegularExpression column(QStringLiteral("column '([^']+)'"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = column.match(error.message());
    QString caption;
    for (const auto &c : captions)
        if (m.hasMatch() && c.first.compare(m.captured(1), Qt::CaseInsensitive) == 0)
            caption = c.second;
    if (caption.isEmpty())
        return QStringLiteral("The shop database refused to save this; nothing was saved.\r") + error.message();
    switch (error.nativeCode()) {
    case 1406: // data too long
        return QStringLiteral("\"%1\" is longer than the shop database can store; nothing was saved.").arg(caption);
    case 1048: // cannot be NULL
        return QStringLiteral("\"%1\" may not be empty; nothing was saved.").arg(caption);
    case 1366: // characters outside the column's character set
    case 1267:
        return QStringLiteral("\"%1\" holds characters the shop database cannot store; nothing was saved.").arg(caption);
    default:
        return QStringLiteral("The shop database refused \"%1\"; nothing was saved.").arg(caption);
    }
}

bool AskYesNo(QWidget *owner, const QString &text, bool focusNo)
{
    if (const YesNoHook hook = g_yesNoHook)
        return hook(text, focusNo);
    return runAndFree(createYesNoDialog(owner, text, focusNo)) == 1;
}

void setMessageDialogHook(MessageHook hook)
{
    g_messageHook = std::move(hook);
}

void setAskYesNoHook(YesNoHook hook)
{
    g_yesNoHook = std::move(hook);
}

// ---- Wait notices

TdlgPatience::TdlgPatience(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dlgPatience"));
    setFixedSize(500, 219);

    auto *preparing = new QLabel(QStringLiteral("One moment..  preparing....."), this);
    preparing->setObjectName(QStringLiteral("Label1"));
    preparing->setFont(namedFont(QStringLiteral("Arial"), 19));
    auto *seconds = new QLabel(QStringLiteral("(60 seconds)"), this);
    seconds->setObjectName(QStringLiteral("Label2"));

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(preparing, 0, Qt::AlignHCenter);
    layout->addWidget(seconds, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void TdlgPatience::showEvent(QShowEvent *event)
{
    QWidget *over = parentWidget() ? parentWidget() : QApplication::activeWindow();
    centreOver(this, over, true);
    QWidget::showEvent(event);
}

TdlgPatience *dlgPatience()
{
    // Lives for the whole run; only shown and hidden.
    static QPointer<TdlgPatience> instance;
    if (!instance)
        instance = new TdlgPatience;
    return instance;
}

TdlgProcessing::TdlgProcessing(QWidget *owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgProcessing"));
    setFixedSize(660, 136);

    auto *panel = new GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setGradient(0x51C4A9, 0xFFFFFF);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    InfoLabel = new QLabel(QStringLiteral("Please be patient while your order is being processed...."), panel);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setFont(namedFont(QStringLiteral("Tahoma"), 19));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(InfoLabel, 0, Qt::AlignCenter);

    centreOver(this, owner, true);
    show();
}
