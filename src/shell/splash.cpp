/*
 * Runs the log-in window from its first short look to the user's choice. The constructor builds
 * every widget, with the log-in fields parented to a hidden container, and then FormCreate sizes,
 * places and themes the window for the edition. Grow() later raises it to full height and shows
 * the fields. FillFromStoredCredentials() may then preset the fields from the edition's settings.
 * A Login press goes through loginClicked(), which wraps btnLoginClick() with one reconnect
 * attempt and reports errors. The outcome is the text of the hidden lblContinue: it is changed
 * only through setContinueSignal(), which emits continueChanged() when the text really changes,
 * and closeEvent() turns a close into Exit.
 */
#include "shell/splash.h"

#include "db/dberror.h"
#include "platform/installation.h"
#include "platform/plainmessage.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"
#include "platform/usersettings.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/editions.h"
#include "shell/login.h"
#include "shell/maindata.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using kzo::namedLabel;

namespace {

// The window's fixed width. FormCreate sets it together with the short height, and Grow() changes
// only the height afterwards, so the width stays this value.
constexpr int kWidth = 482;

// The application font at a size of `pixels` pixels.
QFont pixelFont(int pixels)
{
    return kzo::pixelFont(QFont(), pixels);
}

// The edition pictures are drawn here rather than loaded: a framed badge
// with the shop's name.
QPixmap editionPicture(const QString &title)
{
    // The transparent fill leaves the area outside the rounded corners see-through, so the panel's
    // background shows there.
    QPixmap pixmap(220, 130);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient from the top edge (y 0) to the bottom edge (y 130).
    QLinearGradient g(0, 0, 0, pixmap.height());
    g.setColorAt(0, QColor(0x37, 0x42, 0x00));
    g.setColorAt(1, QColor(0xA3, 0xC6, 0x46));
    p.setBrush(g);
    p.setPen(QPen(Qt::white, 3));
    // The outline is drawn 2 pixels inside the pixmap, so the 3-pixel white pen is not cut off at
    // the pixmap's border.
    p.drawRoundedRect(QRectF(pixmap.rect()).adjusted(2, 2, -2, -2), 18, 18);
    QFont f;
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    // The title is centred over the whole pixmap at 30 bold pixels and is not scaled to fit.
    p.drawText(pixmap.rect(), Qt::AlignCenter, title);
    return pixmap;
}

// The object name is what FormCreate compares with the edition's loginPicture. The title is also
// used as the accessible name, because the label shows only a picture.
QLabel *pictureLabel(const QString &name, const QString &title, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(editionPicture(title));
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(title);
    return label;
}

} // namespace

// Example: at 96 DPI, 3.125 * 96 = 300 pixels.
int TSplashForm::shortHeight(int dpi)
{
    return qRound(3.125 * dpi);
}

// Example: at 96 DPI, 5.9583333 * 96 = 571.99999, which qRound makes 572. At 120 DPI it is
// 714.999996, which gives 715.
int TSplashForm::fullHeight(int dpi)
{
    return qRound(5.9583333 * dpi);
}

// Qt::Window keeps the form a top-level, frameless window even when an owner is given.
// buildWidgets must run before FormCreate, because FormCreate uses the labels, the picture list
// and the buttons that it creates.
TSplashForm::TSplashForm(const QString &edition, TMainData &data, const QStringList &arguments, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), m_edition(edition), m_data(data), m_args(arguments)
{
    setObjectName(QStringLiteral("SplashForm"));
    buildWidgets();
    FormCreate();
}

void TSplashForm::buildWidgets()
{
    // Every widget below is parented to Panel, so it must exist before buildHeader and
    // buildLoginFields run.
    Panel = kzo::addPanel(this);

    QGridLayout *header = buildHeader();

    Prog = namedLabel(QStringLiteral("Prog"), QStringLiteral("Brolto Shop"), Panel);
    Prog->setFont(pixelFont(53));
    Prog->setAlignment(Qt::AlignCenter);
    cxLabel2 = namedLabel(QStringLiteral("cxLabel2"),
                          QStringLiteral("A live connection to the database is being established...."), Panel);
    cxLabel2->setFont(pixelFont(15));
    cxLabel2->setAlignment(Qt::AlignCenter);
    cxLabel2->setWordWrap(true);

    // This creates m_fields and the edits, buttons and boxes, which the tab order and the
    // connections below refer to.
    buildLoginFields();

    // The start value "0" is neither "Check" nor "exit", so closeEvent treats the window as still
    // waiting. It is set directly, so no continueChanged is emitted for it.
    lblContinue = namedLabel(QStringLiteral("lblContinue"), QStringLiteral("0"), Panel);
    lblContinue->hide();

    auto *panel = new QVBoxLayout(Panel);
    panel->addLayout(header);
    panel->addWidget(Prog);
    panel->addWidget(cxLabel2);
    // Stretch factor 1 lets the fields take the extra height that Grow() adds.
    panel->addWidget(m_fields, 1);
    panel->addStretch();

    // Tab goes through the two edits, then Login and Exit, then the three remember boxes.
    setTabOrder(UserNameEdit, PasswordEdit);
    setTabOrder(PasswordEdit, btnLogin);
    setTabOrder(btnLogin, btnExit);
    setTabOrder(btnExit, chkUserName);
    setTabOrder(chkUserName, chkPassword);
    setTabOrder(chkPassword, chkAutoLogin);

    // Return moves the focus along rather than logging in. From the password field it lands on
    // Login, and because the button is autoDefault, a second Return presses it.
    connect(UserNameEdit, &QLineEdit::returnPressed, PasswordEdit,
            [this] { PasswordEdit->setFocus(Qt::TabFocusReason); });
    connect(PasswordEdit, &QLineEdit::returnPressed, btnLogin, [this] { btnLogin->setFocus(Qt::TabFocusReason); });
    // Login goes through loginClicked(), so database and installation errors are caught and
    // reported rather than leaving the slot.
    connect(btnLogin, &QPushButton::clicked, this, &TSplashForm::loginClicked);
    connect(btnExit, &QPushButton::clicked, this, &TSplashForm::cxButton1Click);
}

// The edition pictures with the screen size beside them.
QGridLayout *TSplashForm::buildHeader()
{
    // Pictures: only cxImage1 is visible until the edition picks its own.
    cxImage1 = pictureLabel(QStringLiteral("cxImage1"), QStringLiteral("Brolto"), Panel);
    editionPictures.append(cxImage1);
    // Each pair is an object name and a drawn title. For a picture to be shown, its object name
    // must equal the edition's loginPicture exactly as written.
    const std::pair<const char *, const char *> pictures[] = {
        {"WelbrisenImage", "Welbrisen"}, {"PelkImage", "Pelk"},
        {"SolveraImage", "Solvera"},     {"QORImage", "QOR"},
        {"KantruImage", "Kantru"},       {"TirondoImage", "Tirondo"},
        {"WembyImage", "Wemby"},         {"Odrexaneimage", "Odrexane"},
        {"ParvelImage", "Parvel"},       {"TorvaImage", "Torva"},
    };
    auto *pictureRow = new QHBoxLayout;
    pictureRow->addStretch();
    pictureRow->addWidget(cxImage1);
    // Every extra picture starts hidden and is appended after cxImage1. The stretches on both
    // sides keep whichever picture is visible centred.
    for (const auto &[name, title] : pictures) {
        QLabel *picture = pictureLabel(QString::fromLatin1(name), QString::fromLatin1(title), Panel);
        picture->hide();
        editionPictures.append(picture);
        pictureRow->addWidget(picture);
    }
    pictureRow->addStretch();

    // A monospace font keeps the two right-aligned, four-wide numbers in line with each other.
    QFont courier = pixelFont(12);
    courier.setFamily(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    lblWidth = namedLabel(QStringLiteral("lblWidth"), QString(), Panel);
    lblHeight = namedLabel(QStringLiteral("lblHeight"), QString(), Panel);
    for (QLabel *l : {lblWidth, lblHeight}) {
        l->setFont(courier);
        l->setStyleSheet(QStringLiteral("color: grey"));
        l->setAlignment(Qt::AlignRight);
    }
    auto *screenSize = new QVBoxLayout;
    screenSize->addWidget(lblWidth);
    screenSize->addWidget(lblHeight);
    screenSize->addStretch();

    // Column 0 takes all spare width, so the screen-size column stays at its natural width on the
    // right.
    auto *header = new QGridLayout;
    header->addLayout(pictureRow, 0, 0);
    header->addLayout(screenSize, 0, 1);
    header->setColumnStretch(0, 1);
    return header;
}

void TSplashForm::buildLoginFields()
{
    // Everything below the connection state appears with Grow().
    m_fields = new QWidget(Panel);
    // Hidden until Grow(), so the short window shows only the header, the caption and the
    // connection state.
    m_fields->setObjectName(QStringLiteral("LoginFields"));
    m_fields->hide();

    lblLoginStatus =
        namedLabel(QStringLiteral("lblLoginStatus"), QStringLiteral("Username or password incorrect ...."), m_fields);
    lblLoginStatus->setFont(pixelFont(19));

    lblLoginStatus->setAlignment(Qt::AlignCenter);
    QSizePolicy keepPlace = lblLoginStatus->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the fields do not jump when it appears
    lblLoginStatus->setSizePolicy(keepPlace);
    // Hidden at the start. btnLoginClick shows it for any result other than Accepted and hides it
    // again on success.
    lblLoginStatus->hide();

    UserNameEdit = new QLineEdit(m_fields);
    UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    cxLabel1 = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Username :"), m_fields, UserNameEdit);
    PasswordEdit = new QLineEdit(m_fields);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    // The password is typed without being shown.
    PasswordEdit->setEchoMode(QLineEdit::Password);
    cxLabel3 = namedLabel(QStringLiteral("cxLabel3"), QStringLiteral("Password :"), m_fields, PasswordEdit);

    btnLogin = new kzo::ThemedButton(QStringLiteral("Login"), m_fields);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnExit = new kzo::ThemedButton(QStringLiteral("Exit"), m_fields);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Enter on a focused button presses it, as in a dialog.
    btnLogin->setAutoDefault(true);
    btnExit->setAutoDefault(true);

    chkUserName = kzo::namedCheckBox(QStringLiteral("chkUserName"), QStringLiteral("Remember Username"), m_fields);
    chkPassword = kzo::namedCheckBox(QStringLiteral("chkPassword"), QStringLiteral("Remember Password"), m_fields);
    chkAutoLogin = kzo::namedCheckBox(QStringLiteral("chkAutoLogin"),
                                      QStringLiteral("Auto-Login (don't show this screen)"), m_fields);

    auto *form = new QGridLayout;
    form->addWidget(cxLabel1, 0, 0);
    form->addWidget(UserNameEdit, 0, 1);
    form->addWidget(cxLabel3, 1, 0);
    form->addWidget(PasswordEdit, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnExit);
    buttons->addStretch();
    auto *fields = new QVBoxLayout(m_fields);
    // 60-pixel margins left and right narrow the fields within the fixed window width.
    fields->setContentsMargins(60, 0, 60, 0);
    fields->addWidget(lblLoginStatus);
    fields->addLayout(form);
    fields->addSpacing(12);
    fields->addLayout(buttons);
    fields->addSpacing(12);
    fields->addWidget(chkUserName);
    fields->addWidget(chkPassword);
    fields->addWidget(chkAutoLogin);
    fields->addStretch();
}

void TSplashForm::FormCreate()
{
    const kzo::TTheme &t = kzo::theme();
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 1024x768 stands in only for the screen-size labels. The centring
    // below is skipped in that case.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);

    // A fixed size means the user cannot resize the window.
    setFixedSize(kWidth, shortHeight(t.DPISize));
    if (screen)
        move(screen->availableGeometry().center() - rect().center());

    // Screen size, only for a first parameter of exactly "WEB".
    if (m_args.value(1) == QLatin1String("WEB")) {
        // Field width 4 pads on the left with spaces: a width of 800 shows as " 800" and 1920 as
        // "1920". m_args.value(1) gives an empty string when there are fewer than two arguments,
        // so a short argument list simply skips this block.
        lblWidth->setText(QStringLiteral("%1").arg(screenRect.width(), 4));
        lblHeight->setText(QStringLiteral("%1").arg(screenRect.height(), 4));
        // Checked against the full screen height, not the available height: below 868 pixels the
        // window keeps its x and is moved to y 1.
        if (screenRect.height() < 868)
            move(x(), 1);
    }

    // The same colour at both ends gives the panel a flat background.
    Panel->setGradient(t.ColorSplash, t.ColorSplash);
    // The failure text in red, in the shade of red that reads on the splash.
    const QColor splash = kzo::toQColor(t.ColorSplash, palette().color(QPalette::Window));
    QPalette failure = lblLoginStatus->palette();
    // Only the Active and Inactive groups get the red, so a disabled label keeps its default text
    // colour.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        failure.setColor(group, QPalette::WindowText, kzo::readableShade(QColor(Qt::red), splash, splash));
    lblLoginStatus->setPalette(failure);

    // For the two editions tested here, cxImage1 stays visible. The loop can show an edition's own
    // picture beside it. An empty loginPicture shows none of the extra pictures, so for other
    // editions no picture appears at all.
    const bool brolto = m_edition == QLatin1String("broltoshop") || m_edition == QLatin1String("broltoshopdemo");
    cxImage1->setVisible(brolto);
    const QString own = editions::presentation(m_edition).loginPicture;
    for (QLabel *picture : std::as_const(editionPictures)) {
        if (!own.isEmpty() && picture->objectName() == own)
            picture->show();
    }

    // The caption always comes from the edition. The demo edition also gets its own connection
    // text, which a later setConnectionState() call replaces.
    Prog->setText(editions::loginCaption(m_edition));
    if (m_edition == QLatin1String("broltoshopdemo"))
        cxLabel2->setText(QStringLiteral("A connection to the demonstration database is being established..."));

    // The window's font name reaches every child that sets no family of its own.
    if (!t.ShopFont.isEmpty()) {
        QFont f;
        f.setFamily(t.ShopFont);
        setFont(f);
    }
    kzo::themeButton(btnLogin, t);
    kzo::themeButton(btnExit, t);
}

void TSplashForm::Grow()
{
    // Only the height changes, and the width stays kWidth. The new height comes from the theme's
    // DPI, as in FormCreate.
    setFixedHeight(fullHeight(kzo::theme().DPISize));
    // The window grows downwards; it moves up only as far as it must to
    // keep the buttons on a low screen.
    if (QScreen *s = screen()) {
        // QRect::bottom() is top + height - 1, hence the + 1. Example: with an available area from
        // 0 to 1039 and a frame 572 high, y becomes 1039 - 572 + 1 = 468, so the frame ends at
        // 1039. std::max keeps the top on screen when the window is taller than the available
        // area.
        const QRect available = s->availableGeometry();
        const QRect frame = frameGeometry();
        if (frame.bottom() > available.bottom())
            move(x(), std::max(available.top(), available.bottom() - frame.height() + 1));
    }
    // The fields appear only after the resize. The focus goes to the user name, and
    // FillFromStoredCredentials, if called afterwards, moves it on.
    m_fields->show();
    UserNameEdit->setFocus(Qt::OtherFocusReason);
}

void TSplashForm::FillFromStoredCredentials()
{
    // The settings are read per edition, so each edition remembers its own log-in.
    kzo::UserSettings settings(m_edition);
    const StoredCredentials stored = readStoredCredentials(settings);
    // Any stored user name, even an empty one, checks chkUserName. It also moves the focus on to
    // the password.
    if (stored.userName) {
        UserNameEdit->setText(*stored.userName);
        PasswordEdit->setFocus(Qt::OtherFocusReason);
    }
    chkUserName->setChecked(stored.userName.has_value());
    // A stored password moves the focus on again, to Login. With both values stored, the focus
    // therefore ends on the button.
    if (stored.password) {
        PasswordEdit->setText(*stored.password);
        btnLogin->setFocus(Qt::OtherFocusReason);
    }
    chkPassword->setChecked(stored.password.has_value());
    chkAutoLogin->setChecked(stored.autoLogin);
    // This clears the signal to "". Coming from the start value "0", that emits
    // continueChanged(""), and closeEvent still counts the window as waiting.
    setContinueSignal(QString());
}

void TSplashForm::HideRememberBoxes()
{
    chkUserName->hide();
    chkPassword->hide();
    chkAutoLogin->hide();
}

void TSplashForm::btnLoginClick()
{
    // checkLogin may throw kzo::db::DbError, which the caller loginClicked handles.
    const LoginResult result = checkLogin(m_data, UserNameEdit->text(), PasswordEdit->text());
    if (result != LoginResult::Accepted) {
        lblLoginStatus->show();
        // Only an unknown user sends the focus back to the user name. Other refusals leave it
        // where it is.
        if (result == LoginResult::UnknownUser)
            UserNameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    QSizePolicy keepPlace = lblLoginStatus->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the fields do not jump when it appears
    lblLoginStatus->setSizePolicy(keepPlace);
    // On success the failure text from an earlier try disappears before the settings are written.
    lblLoginStatus->hide();
    // The three boxes decide what rememberCredentials keeps of the typed user name and password
    // and whether auto-login is stored.
    kzo::UserSettings settings(m_edition);
    rememberCredentials(settings, UserNameEdit->text(), PasswordEdit->text(), chkUserName->isChecked(),
                        chkPassword->isChecked(), chkAutoLogin->isChecked());
    // Signalled last: whoever waits for it may close the window at once.
    setContinueSignal(QStringLiteral("Check"));
}

void TSplashForm::loginClicked()
{
    // The inner handler retries only once, and only for a lost connection that reconnectForLogin()
    // can open again. Anything it rethrows, and any error from the retry, falls through to the
    // outer handlers, which are tried in order. None of these paths changes the signal except the
    // installation error, so the start-up keeps waiting and the user can press Login again.
    try {
        try {
            btnLoginClick();
        } catch (const kzo::db::DbError &e) {
            // The server went away since this window opened (a restart, say):
            // the log-in connects again and goes on, or asks once for another try.
            if (!m_data.MyConnection->causedByLoss(e) || !reconnectForLogin())
                throw;
            // The loss is handled before the second try of the same log-in with the same typed
            // values.
            ConnectionLossHandled();
            btnLoginClick();
        }
    } catch (const kzo::db::DbError &e) {
        // Reached when the retry itself lost the connection, or when the reconnect failed. The
        // user is asked to press Login again rather than being shown the database's text.
        if (m_data.MyConnection->causedByLoss(e)) {
            ConnectionLossHandled();
            ShowMessageDialog(this,
                              QStringLiteral("The connection to the database server was lost.\r"
                                             "Please press Login again."));
        } else {
            kzo::plainMessage(this, e.message());
        }
    } catch (const kzo::InstallationError &e) {
        // A shop the program cannot work with: told, and the start ends.
        kzo::plainMessage(this, e.message());
        // "exit" lets whoever waits on the signal end the start.
        setContinueSignal(QStringLiteral("exit"));
    } catch (const std::exception &e) {
        kzo::plainMessage(this, QString::fromUtf8(e.what()));
    }
}

bool TSplashForm::reconnectForLogin()
{
    // The timeout is capped at 10 for the reconnect and put back afterwards. Example: 30 becomes
    // 10 and is then restored to 30, while 5 stays 5. Because DbError is caught inside, the
    // restore runs whether or not the open succeeded.
    kzo::db::Connection &conn = *m_data.MyConnection;
    const int timeout = conn.connectTimeout();
    conn.setConnectTimeout(std::min(timeout, 10));
    bool open = true;
    try {
        // The same first reads as the start-up's connection: the log-in's
        // exchange makes the selection table.
        conn.open(userSelectionStatements(m_data));
    } catch (const kzo::db::DbError &) {
        // A failed open is reported only as false. loginClicked then rethrows the original error.
        open = false;
    }
    conn.setConnectTimeout(timeout);
    return open;
}

void TSplashForm::cxButton1Click()
{
    PasswordEdit->setText(QStringLiteral("------"));
    // The signal changes only once. A second Exit emits nothing, because setContinueSignal ignores
    // an unchanged value.
    setContinueSignal(QStringLiteral("exit"));
}

void TSplashForm::closeEvent(QCloseEvent *event)
{
    // The window has no close box, but a window manager may still close it,
    // also while it is connecting (the signal still at its first value); the
    // start-up would then wait for a signal that never comes.
    const QString signal = continueSignal();
    // An outcome already signalled lets the close pass unchanged. Any other value, the start "0"
    // or the cleared "", is turned into Exit first, so "exit" is emitted before the window closes.
    if (signal != QLatin1String("Check") && signal != QLatin1String("exit"))
        cxButton1Click();
    QWidget::closeEvent(event);
}

bool TSplashForm::autoLogin() const
{
    return chkAutoLogin->isChecked();
}

void TSplashForm::setConnectionState(const QString &text)
{
    // This replaces whatever connection text FormCreate chose, the demo text included.
    cxLabel2->setText(text);
}

QString TSplashForm::continueSignal() const
{
    return lblContinue->text();
}

void TSplashForm::setContinueSignal(const QString &signal)
{
    // continueChanged is emitted only for a real change, so setting the current value again
    // reaches no listener.
    if (lblContinue->text() == signal)
        return;
    lblContinue->setText(signal);
    Q_EMIT continueChanged(signal);
}
