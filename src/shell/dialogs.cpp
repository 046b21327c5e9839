#include "shell/dialogs.h"

#include <QRegularExpression>

#include "db/connection.h"
#include "platform/answers.h"
#include "platform/plainmessage.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using kzo::centreOver;
using kzo::GradientPanel;
using kzo::pixelFont;
using kzo::setFontFamily;
using kzo::ThemedButton;

namespace {

QPointer<kzo::db::Connection> g_watched;
QMetaObject::Connection g_lossWatch;
bool g_lossTold = false; // a message has told the watched connection's current loss

const char *kConnectionLost =
    "The connection to the database server was lost.\rThe program connects again at your next action.";
const char *kConnectionBack = "The connection to the database server is back.";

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

// The screen a dialog over `owner` opens on.
QRect screenArea(const QWidget *owner)
{
    const QWidget *w = owner ? owner->window() : QApplication::activeWindow();
    QScreen *screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The window a dialog over `w` belongs to in the end: the main window for a
// box over a screen or over another dialog.
const QWidget *outermostWindow(const QWidget *w)
{
    const QWidget *window = w ? w->window() : nullptr;
    while (window && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// The widest a box with `label` may be: a line of a readable length in the
// label's font (`labelMargins` beside it), and never wider than the main
// window it opens over or the screen.
int widestBox(const QDialog *dialog, const QLabel *label, int labelMargins, const QRect &area)
{
    constexpr int readableChars = 65;
    int widest = QFontMetrics(label->font()).averageCharWidth() * readableChars + labelMargins;
    widest = std::min(widest, area.width());
    const QWidget *main = outermostWindow(dialog->parentWidget());
    if (main && main->isVisible())
        widest = std::min(widest, main->width());
    return widest;
}

// Sizes a dialog `width` wide (its design width for the text) and at least
// `height` high, but never wider than a readable line (widestBox) nor higher
// than the screen: a longer text wraps, and the dialog grows downwards to
// hold it. `around` is the height the dialog needs beside its label, which
// starts `labelMargins` pixels in. A text wrapped at the widest line keeps
// `wrapPad` from the box's edges.
void fitToScreen(QDialog *dialog, QLabel *label, int width, int height, int around, int labelMargins,
                 const QMargins &wrapPad)
{
    const QRect area = screenArea(dialog->parentWidget());
    const int widest = widestBox(dialog, label, labelMargins + wrapPad.left() + wrapPad.right(), area);
    label->setContentsMargins(width > widest ? wrapPad : QMargins());
    const int w = std::max(1, std::min(width, widest));
    const int labelHeight = label->heightForWidth(std::max(1, w - labelMargins));
    const int h = std::min(std::max(height, labelHeight + around), area.height());
    dialog->setFixedSize(w, h);
}

// Runs a dialog modally and frees it, unless its owner took it down meanwhile.
template <typename Dialog> int runAndFree(std::unique_ptr<Dialog> dialog)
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
    lblDisplay->setTextFormat(Qt::PlainText);
    lblDisplay->setFont(pixelFont(lblDisplay->font(), 13, true));
    lblDisplay->setAlignment(Qt::AlignCenter);
    lblDisplay->setWordWrap(true);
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

TdlgYesNo::TdlgYesNo(QWidget *owner) : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgYesNo"));
    Panel = addPanel(this);

    lblDisplay = new QLabel(Panel);
    lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    lblDisplay->setTextFormat(Qt::PlainText);
    lblDisplay->setFont(pixelFont(lblDisplay->font(), 19));
    lblDisplay->setWordWrap(true);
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

void TdlgYesNo::reject()
{
    // Escape (or closing the window) answers "&No", whichever button has the focus.
    done(2);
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
    dlg->present(text, t);
    return dlg;
}

void TdlgMessage::present(const QString &text, const kzo::TTheme &t)
{
    kzo::themeButton(RzButton1, t);
    Panel->setGradient(t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    kzo::setReadableText(lblDisplay, t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    setFontFamily(lblDisplay, t.ShopFont);
    lblDisplay->setText(kzo::withLineBreaks(text));
    // Beside the label: the margins (24 + 16), the button (27) and a gap.
    fitToScreen(this, lblDisplay, messageDialogWidth(int(text.size()), t.DPISize), 117, 24 + 16 + 27 + 12, 0,
                QMargins(24, 0, 24, 0));
}

std::unique_ptr<TdlgYesNo> createYesNoDialog(QWidget *owner, const QString &text, bool focusNo)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgYesNo>(owner);
    dlg->present(text, focusNo, t);
    return dlg;
}

void TdlgYesNo::present(const QString &text, bool focusNo, const kzo::TTheme &t)
{
    kzo::themeButton(cxButton1, t);
    kzo::themeButton(cxButton2, t);
    setFontFamily(lblDisplay, t.ShopFont);
    Panel->setGradient(t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    kzo::setReadableText(lblDisplay, t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    if (focusNo) {
        QWidget::setTabOrder(cxButton2, cxButton1);
        cxButton2->setFocus();
    } else {
        cxButton1->setFocus();
    }
    lblDisplay->setText(kzo::withLineBreaks(text));
    // Beside the label: the margins (41 + 32), the buttons (25) and a gap;
    // the label starts 40 pixels in.
    fitToScreen(this, lblDisplay, yesNoDialogWidth(int(text.size()), t.DPISize), 172, 41 + 32 + 25 + 24, 40,
                QMargins(0, 0, 40, 0));
}

void watchConnectionForMessages(kzo::db::Connection *connection)
{
    QObject::disconnect(g_lossWatch);
    g_watched = connection;
    g_lossTold = false;
    if (connection)
        // Direct: a new loss is news before the failure that noticed it is shown.
        g_lossWatch = QObject::connect(
            connection, &kzo::db::Connection::connectionLost, connection, [] { g_lossTold = false; },
            Qt::DirectConnection);
}

QString connectionLostText()
{
    return QString::fromLatin1(kConnectionLost);
}

namespace {

// The one message box on screen and the texts it shows, oldest first. A
// message that comes while it shows is added to it instead of opening a box
// over it; the connection's state (lost, back) replaces the state it showed.
struct ShownBox
{
    QPointer<TdlgMessage> box;
    QStringList texts;
    qsizetype state = -1; // the index of the connection's state among the texts
};
ShownBox g_shown;

// Shows the news in the box on screen and waits, as for a box of its own,
// until the user closes it.
void addToShownBox(const QString &text, bool connectionState)
{
    ShownBox &shown = g_shown;
    if (connectionState && shown.state >= 0) {
        shown.texts[shown.state] = text;
    } else if (connectionState) {
        // The connection's state reads first: what the messages below it
        // tell came after it, or with it.
        shown.texts.prepend(text);
        shown.state = 0;
    } else if (!shown.texts.contains(text)) {
        shown.texts << text;
    }
    QPointer<TdlgMessage> box = shown.box;
    box->present(shown.texts.join(QStringLiteral("\r\r")), kzo::theme());
    centreOver(box, box->parentWidget(), true);
    kzo::keepOnScreen(box); // grown with the news, it may no longer fit beside its owner
    box->raise();
    box->activateWindow();
    QEventLoop wait;
    QObject::connect(box, &QDialog::finished, &wait, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &wait, &QEventLoop::quit);
    wait.exec();
}

void showMessage(QWidget *owner, const QString &text, bool connectionState = false)
{
    if (g_shown.box && g_shown.box->isVisible()) {
        addToShownBox(text, connectionState);
        return;
    }
    if (kzo::answers::ask({kzo::answers::Message, text}))
        return;
    auto dlg = createMessageDialog(owner, text);
    const ShownBox before = std::exchange(g_shown, ShownBox{dlg.get(), {text}, connectionState ? 0 : -1});
    runAndFree(std::move(dlg));
    g_shown = before;
}

// A failure that the lost connection caused (see Connection::causedByLoss);
// without a watched connection only the client's code tells it.
bool causedByLoss(const kzo::db::DbError &error)
{
    return g_watched ? g_watched->causedByLoss(error) : error.isConnectionLost();
}

// One message for a failure the loss caused: the loss with what the action
// adds, once per loss; a bare repetition of the loss says nothing (the main
// window tells it when the loss is noticed).
void showLossFollowUp(QWidget *owner, const QString &addition)
{
    if (addition.isEmpty())
        return;
    if (g_lossTold) {
        showMessage(owner, addition);
        return;
    }
    g_lossTold = true;
    showMessage(owner, connectionLostText() + QStringLiteral("\r\r") + addition);
}

} // namespace

void ShowMessageDialog(QWidget *owner, const QString &text)
{
    // A failure reported by its text only (a grid's write) may still be one
    // the loss caused.
    const kzo::db::DbError asFailure(text);
    if (causedByLoss(asFailure)) {
        showLossFollowUp(owner, asFailure.addition());
        return;
    }
    showMessage(owner, text);
}

void ShowDbError(QWidget *owner, const kzo::db::DbError &error, const QList<QPair<QString, QString>> &captions)
{
    if (causedByLoss(error)) {
        showLossFollowUp(owner, error.addition());
        return;
    }
    showMessage(owner, captions.isEmpty() ? error.message() : refusedSaveText(error, captions));
}

void ShowConnectionLost(QWidget *owner)
{
    if (g_lossTold)
        return;
    g_lossTold = true;
    showMessage(owner, connectionLostText(), true);
}

void ConnectionLossHandled()
{
    g_lossTold = true;
}

void ShowConnectionBack(QWidget *owner, const QString &failure)
{
    QString text = QString::fromLatin1(kConnectionBack);
    if (!failure.isEmpty())
        text += QLatin1Char('\r') + failure;
    showMessage(owner, text, true);
}

bool guardDb(QWidget *owner, const std::function<void()> &action, const std::function<void()> &afterFailure)
{
    try {
        action();
        return true;
    } catch (const kzo::db::DbError &e) {
        ShowDbError(owner, e);
    }
    if (afterFailure) {
        try {
            afterFailure();
        } catch (const kzo::db::DbError &) {
            // Told already: the screen shows what it last read.
        }
    }
    return false;
}

QString refusedSaveText(const kzo::db::DbError &error, const QList<QPair<QString, QString>> &captions)
{
    // The server names the column as "column 'name'" (too long, NULL, wrong characters).
    static const QRegularExpression column(QStringLiteral("column '([^']+)'"),
                                           QRegularExpression::CaseInsensitiveOption);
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
        return QStringLiteral("\"%1\" holds characters the shop database cannot store; nothing was saved.")
            .arg(caption);
    default: return QStringLiteral("The shop database refused \"%1\"; nothing was saved.").arg(caption);
    }
}

bool AskYesNo(QWidget *owner, const QString &text, bool focusNo)
{
    kzo::answers::Question question{kzo::answers::YesNo, text};
    question.focusNo = focusNo;
    if (const std::optional<QVariant> answer = kzo::answers::ask(question))
        return answer->toBool();
    return runAndFree(createYesNoDialog(owner, text, focusNo)) == 1;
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

    GradientPanel *panel = kzo::addPanel(this);
    panel->setGradient(0x51C4A9, 0xFFFFFF);

    InfoLabel = new QLabel(QStringLiteral("Please be patient while your order is being processed...."), panel);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setFont(namedFont(QStringLiteral("Tahoma"), 19));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(InfoLabel, 0, Qt::AlignCenter);

    centreOver(this, owner, true);
    show();
}
