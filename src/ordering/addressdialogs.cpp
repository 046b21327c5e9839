/*
 * Builds and runs the two address-screen dialogs, both working on the current row of the shared
 * query TMainData::dbAddress. The address dialog copies that row into an AddressValues, shows it
 * in a form, validates the edited values and hands them to saveAddress. saveAddress appends a new
 * row, or writes only the changed columns of the current one, under guarded writes. The warehouse
 * dialog lists regions with external stock and re-points dbAddress at the focused warehouse
 * through a negative region parameter. It mirrors that row into editors that stay read-only until
 * unlocked, and on cancel points the list back at the caller's region and chosen row.
 */
#include "ordering/addressdialogs.h"

#include "db/clock.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "db/typedtext.h"
#include "platform/answers.h"
#include "platform/gridstyles.h"
#include "platform/plainmessage.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

using kzo::db::Column;
using kzo::db::DbError;
using kzo::db::Query;

namespace {

// Every single-line editor of the address form is made here, so each one carries an object name
// and is capped at its column's width through kzo::limitLength.
QLineEdit *lineEdit(const char *name, int maxLength, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    kzo::limitLength(e, maxLength);
    return e;
}

// A caption padded with blanks before its marker, as the form shows it.
QString marked(const QString &text, int blanks, QChar marker)
{
    // For example, marked("Zip", 3, '*') gives "Zip   *". The '*' and '+' markers match the two
    // legend labels built in buildLegend.
    return text + QString(blanks, QLatin1Char(' ')) + marker;
}

} // namespace

namespace addresses {

// Example: first " Jan ", middle "van", last "Berg " gives "Jan van Berg". First "" with middle
// "de" and last "Vries" gives "de Vries", because the blank after the first name is added only
// when that trimmed name is not empty.
QString contactName(const QString &first, const QString &middle, const QString &last)
{
    QString name = first.trimmed();
    if (!name.isEmpty())
        name += QLatin1Char(' ');
    if (!middle.isEmpty())
        name += middle + QLatin1Char(' ');
    name += last.trimmed();
    // left() leaves shorter names unchanged, so only a name past ContactLength characters is cut.
    return name.left(ContactLength);
}

QString companyOrContactText()
{
    return QStringLiteral("Either Company or Contact should be filled in.");
}

QString addressFieldsText()
{
    return QStringLiteral("Address, Zip,Country, Phone should at least contain some data.");
}

QString validateAddress(const AddressValues &v)
{
    // The first rule: the company and all three name parts count as empty only when each is blank
    // after trimming, so one filled part is enough. The title does not count.
    if (v.company.trimmed().isEmpty() && v.firstName.trimmed().isEmpty() && v.middleName.trimmed().isEmpty()
        && v.lastName.trimmed().isEmpty())
        return companyOrContactText();
    // The second rule is checked only once the first has passed, so a form that breaks both shows
    // only the company-or-contact message. An unchosen country is the combo's blank first item,
    // whose empty code fails here.
    if (v.address1.trimmed().isEmpty() || v.zip.trimmed().isEmpty() || v.country.trimmed().isEmpty()
        || v.phone.trimmed().isEmpty())
        return addressFieldsText();
    return QString();
}

AddressValues currentValues(const Query &a)
{
    AddressValues v;
    // With no open dataset or no current row, the defaults come back: all texts empty and
    // permanent true, the same as a fresh form.
    if (!a.isOpen() || a.recNo() < 0)
        return v;
    const auto s = [&a](const char *field) { return a.asString(QString::fromLatin1(field)); };
    v.reference = s("address_type_name");
    v.company = s("company");
    v.title = s("title");
    v.lastName = s("last_name");
    v.firstName = s("first_name");
    v.middleName = s("middle_name");
    v.address1 = s("address_1");
    v.address2 = s("address_2");
    v.zip = s("zip");
    v.city = s("city");
    v.country = s("country");
    v.phone = s("phone_1");
    v.fax = s("fax");
    v.email = s("user_email");
    v.vat = s("extra_field_1");
    v.senderComment = s("sendercomment");
    // The stored flag is inverted: "Y" marks a one-time address. Any other value, including an
    // empty one, reads as permanent. saveAddress writes the reverse mapping.
    v.permanent = s("extra_field_5") != QLatin1String("Y");
    return v;
}

namespace {

// The caption the user knows each address field by.
const QHash<QString, QString> &addressCaptions()
{
    // The function-local static is built once on first use. The same table gives checkText its
    // captions and gives the guarded writes their field names. It includes extra_field_5, which
    // the typed-text check does not cover.
    static const QHash<QString, QString> captions{
        {QStringLiteral("address_type_name"), QStringLiteral("Reference")},
        {QStringLiteral("company"), QStringLiteral("Company")},
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("last_name"), QStringLiteral("Last Name")},
        {QStringLiteral("first_name"), QStringLiteral("First Name")},
        {QStringLiteral("middle_name"), QStringLiteral("Middle Name")},
        {QStringLiteral("address_1"), QStringLiteral("Address line 1")},
        {QStringLiteral("address_2"), QStringLiteral("Address line 2")},
        {QStringLiteral("zip"), QStringLiteral("Zip")},
        {QStringLiteral("city"), QStringLiteral("City")},
        {QStringLiteral("country"), QStringLiteral("Country")},
        {QStringLiteral("phone_1"), QStringLiteral("Phone number")},
        {QStringLiteral("fax"), QStringLiteral("Fax number")},
        {QStringLiteral("user_email"), QStringLiteral("Email adress")},
        {QStringLiteral("extra_field_1"), QStringLiteral("VAT code")},
        {QStringLiteral("sendercomment"), QStringLiteral("Extra Sendercomment")},
        {QStringLiteral("extra_field_5"), QStringLiteral("Keep address for permanent use")},
    };
    return captions;
}

} // namespace

void guardAddressWrites(Query &addresses)
{
    // Each call sets the guarded captions again, so every path that writes the address list calls
    // this just before writing, whatever else has configured the query.
    addresses.setGuardedWrites(addressCaptions());
}

void saveAddress(TMainData &data, const AddressValues &v, bool isNew, int userId, int region)
{
    // Typed texts the shop's columns cannot hold are refused before anything is written.
    const std::pair<const char *, const QString &> typed[] = {{"address_type_name", v.reference},
                                                              {"company", v.company},
                                                              {"title", v.title},
                                                              {"last_name", v.lastName},
                                                              {"first_name", v.firstName},
                                                              {"middle_name", v.middleName},
                                                              {"address_1", v.address1},
                                                              {"address_2", v.address2},
                                                              {"zip", v.zip},
                                                              {"city", v.city},
                                                              {"country", v.country},
                                                              {"phone_1", v.phone},
                                                              {"fax", v.fax},
                                                              {"user_email", v.email},
                                                              {"extra_field_1", v.vat},
                                                              {"sendercomment", v.senderComment}};
    // These checks run ahead of the try block, before the dataset is opened or put into insert or
    // edit mode. The cancel in the catch below therefore plays no part if they stop the save.
    for (const auto &[column, text] : typed)
        kzo::db::checkText(*data.MyConnection, QStringLiteral("jos_vm_user_info"), QString::fromLatin1(column), text,
                           addressCaptions().value(QString::fromLatin1(column)));
    Query &a = *data.dbAddress;
    guardAddressWrites(a);
    // The query is opened only when it is closed, so an open list keeps its current row, which the
    // edit branch writes to.
    if (!a.isOpen())
        a.open();
    // Texts are never written as NULL.
    const auto text = [](const QString &s) { return s.isNull() ? QString(QLatin1String("")) : s; };
    try {
        if (isNew) {
            QString id = data.NewUUID();
            // The hyphens of the UUID text are dropped before it becomes the row's user_info_id
            // key.
            id.remove(QLatin1Char('-'));
            a.append();
            // country_id holds the region passed in by the caller. The warehouse dialog compares
            // this column against the negated warehouse id.
            a.setValue(QStringLiteral("country_id"), region);
            a.setValue(QStringLiteral("address_type"), QStringLiteral("ST"));
            a.setValue(QStringLiteral("cdate"), kzo::unixLocalNow());
            a.setValue(QStringLiteral("mdate"), kzo::unixLocalNow());
            a.setValue(QStringLiteral("user_id"), userId);
            a.setValue(QStringLiteral("user_info_id"), id);
            a.setValue(QStringLiteral("display"), 0);
        } else {
            // An edit needs a current row. Without one the save stops before edit() is called, and
            // the throw reaches the catch, which has nothing to cancel.
            if (a.recNo() < 0)
                throw DbError(QStringLiteral("There is no address to save."));
            a.edit();
        }
        // An edit writes the columns the user changed: what someone else
        // stored meanwhile in the others stays.
        const auto put = [&](const QString &field, const QString &value) {
            // A new row has every field set. An edited row has a field set only when its stored
            // text differs. Example: stored city "Delft" and value "Delft" leaves city untouched.
            if (isNew || kzo::db::Dataset::toText(a.value(field)) != value)
                a.setValue(field, value);
        };
        put(QStringLiteral("address_type_name"), text(v.reference));
        put(QStringLiteral("company"), text(v.company));
        put(QStringLiteral("title"), text(v.title));
        put(QStringLiteral("first_name"), text(v.firstName));
        put(QStringLiteral("middle_name"), text(v.middleName));
        put(QStringLiteral("last_name"), text(v.lastName));
        put(QStringLiteral("address_1"), text(v.address1));
        put(QStringLiteral("address_2"), text(v.address2));
        put(QStringLiteral("zip"), text(v.zip));
        put(QStringLiteral("city"), text(v.city));
        put(QStringLiteral("country"), text(v.country));
        put(QStringLiteral("phone_1"), text(v.phone));
        put(QStringLiteral("fax"), text(v.fax));
        put(QStringLiteral("extra_field_1"), text(v.vat));
        put(QStringLiteral("user_email"), text(v.email));
        // permanent true is stored as "N" and false as "Y", the reverse of how currentValues reads
        // it.
        put(QStringLiteral("extra_field_5"), v.permanent ? QStringLiteral("N") : QStringLiteral("Y"));
        // kontakt is always derived from the three name parts. It has no editor of its own, so it
        // follows every name change.
        put(QStringLiteral("kontakt"), contactName(v.firstName, v.middleName, v.lastName));
        put(QStringLiteral("sendercomment"), text(v.senderComment));
        a.post();
    } catch (const DbError &) {
        // The dataset is returned to browse mode before the error travels on, so a failed save
        // leaves no pending insert or edit. The rethrow lets the caller's guardDb report it.
        if (a.isEditing())
            a.cancel();
        throw;
    }
}

bool mayEditWarehouseAddress(const QString &role)
{
    // The match is exact and case-sensitive. An empty role or any role not listed here may edit.
    static const QStringList noEditing{QStringLiteral("Limited Shopper"), QStringLiteral("Shopper"),
                                       QStringLiteral("Viewer"), QStringLiteral("Warehouse Admin"),
                                       QStringLiteral("Manager")};
    return !noEditing.contains(role);
}

QString warehouseAddressMissingText()
{
    return QStringLiteral("Address for this external warehouse missing, please ask for Support");
}

} // namespace addresses

// ---------------------------------------------------------------------------
// The address dialog

TdlgNewAddress::TdlgNewAddress(TMainData &data, const kzo::Session &session, int region, bool isNew, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data),
      m_session(session), m_region(region), m_isNew(isNew)
{
    using namespace addresses;
    setObjectName(QStringLiteral("dlgNewAddress"));
    setWindowTitle(isNew ? QStringLiteral("New delivery Address") : QStringLiteral("Edit Current selected Address"));
    // The size is fixed, and the form, the legend and the buttons are laid out to fit it.
    setFixedSize(938, 518);

    Panel = kzo::addPanel(this);

    cxLabel1 = new QLabel(windowTitle(), Panel);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    QFont titleFont = cxLabel1->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    cxLabel1->setFont(titleFont);

    Grid = new QWidget(Panel);
    Grid->setObjectName(QStringLiteral("Grid"));
    auto *form = new QFormLayout(Grid);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setVerticalSpacing(2);

    GridRef = lineEdit("GridRef", ReferenceLength, Grid);
    GridCompany = lineEdit("GridCompany", CompanyLength, Grid);
    GridTitle = lineEdit("GridTitle", NameLength, Grid);
    GridTitle->setToolTip(QStringLiteral("Mr, Mrs, Dr."));
    GridLastName = lineEdit("GridLastName", NameLength, Grid);
    GridFirstName = lineEdit("GridFirstName", NameLength, Grid);
    GridMiddleName = lineEdit("GridMiddleName", NameLength, Grid);
    GridMiddleName->setToolTip(QStringLiteral("van, van der, de"));
    GridAddress1 = lineEdit("GridAddress1", AddressLineLength, Grid);
    GridAddress2 = lineEdit("GridAddress2", AddressLineLength, Grid);
    GridZip = lineEdit("GridZip", ZipLength, Grid);
    GridCity = lineEdit("GridCity", CityLength, Grid);
    GridCountry = new QComboBox(Grid);
    GridCountry->setObjectName(QStringLiteral("GridCountry"));
    GridPhone = lineEdit("GridPhone", PhoneLength, Grid);
    GridFax = lineEdit("GridFax", PhoneLength, Grid);
    GridEmail = lineEdit("GridEmail", EmailLength, Grid);
    GridVat = lineEdit("GridVat", VatLength, Grid);
    GridSenderComment = new QPlainTextEdit(Grid);
    GridSenderComment->setObjectName(QStringLiteral("GridSenderComment"));
    // Tab leaves the comment box instead of inserting a tab, so Tab walks through every field of
    // the form.
    GridSenderComment->setTabChangesFocus(true);
    GridSenderComment->setFixedHeight(54);
    kzo::limitLength(GridSenderComment, SenderCommentLength);

    // The combo is filled before the rows are added, so its blank first entry is the current one
    // when the form first shows.
    fillCountries();

    const struct
    {
        QWidget *editor;
        QString caption;
    } rows[] = {
        {GridRef, QStringLiteral("Reference :")},
        {GridCompany, marked(QStringLiteral("Company"), 37, QLatin1Char('+'))},
        {GridTitle, QStringLiteral("Title")},
        {GridLastName, marked(QStringLiteral("Last Name"), 35, QLatin1Char('+'))},
        {GridFirstName, QStringLiteral("First Name")},
        {GridMiddleName, QStringLiteral("Middle Name")},
        {GridAddress1, marked(QStringLiteral("Address line 1"), 30, QLatin1Char('*'))},
        {GridAddress2, QStringLiteral("Address line 2")},
        {GridZip, marked(QStringLiteral("Zip"), 47, QLatin1Char('*'))},
        {GridCity, QStringLiteral("City")},
        {GridCountry, marked(QStringLiteral("Country"), 39, QLatin1Char('*'))},
        {GridPhone, marked(QStringLiteral("Phone number"), 29, QLatin1Char('*'))},
        {GridFax, QStringLiteral("Fax number")},
        {GridEmail, QStringLiteral("Email adress")},
        {GridVat, QStringLiteral("VAT code")},
        {GridSenderComment, QStringLiteral("Extra Sendercomment")},
    };
    for (const auto &row : rows) {
        auto *label =
            kzo::fieldCaption(row.editor->objectName() + QStringLiteral("Caption"), row.caption, Grid, row.editor);
        label->setMinimumWidth(200);
        form->addRow(label, row.editor);
        // The comment box is left out of the Enter-to-next-field filter, so Enter still breaks
        // lines in it. Every other editor gets the filter.
        if (row.editor != GridSenderComment)
            row.editor->installEventFilter(this);
    }

    auto *legend = buildLegend();

    auto *body = new QHBoxLayout;
    body->addWidget(Grid, 3);
    body->addLayout(legend, 1);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(cxLabel1);
    layout->addLayout(body, 1);
}

void TdlgNewAddress::fillCountries()
{
    // The country lookup: the codes of dbShipCountry, shown by name.
    GridCountry->addItem(QString(), QString());
    kzo::db::Query &countries = *m_data.dbShipCountry;
    try {
        if (!countries.isOpen())
            countries.open();
    } catch (const DbError &) {
        // The list stays empty; the screen has already reported the error.
    }
    QList<QPair<QString, QString>> entries;
    // Each entry pairs the displayed name with its three-letter code. The code becomes the item
    // data, which values() and setValues() use.
    for (int r = 0; r < countries.recordCount(); ++r)
        entries.append(
            {kzo::db::Dataset::toText(countries.valueAt(r, countries.fieldIndex(QStringLiteral("country_name")))),
             kzo::db::Dataset::toText(countries.valueAt(r, countries.fieldIndex(QStringLiteral("country_3_code"))))});
    // Names are sorted with the locale's collation rather than by code. Example: "Österreich"
    // sorts by the locale's rules, not after every ASCII name.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
    for (const auto &e : entries)
        GridCountry->addItem(e.first, e.second);
}

QVBoxLayout *TdlgNewAddress::buildLegend()
{
    lblMandatory = new QLabel(QStringLiteral("* mandatory"), Panel);
    lblMandatory->setObjectName(QStringLiteral("lblMandatory"));
    lblOneMandatory = new QLabel(QStringLiteral("+ at least one mandatory"), Panel);
    lblOneMandatory->setObjectName(QStringLiteral("lblOneMandatory"));
    cxCheckBox1 = kzo::namedCheckBox(QStringLiteral("cxCheckBox1"),
                                     QStringLiteral("Keep address for permanent use (instead of onetime only)"), Panel);
    // A new address starts as permanent. For an edit, setValues replaces this with the row's
    // stored flag.
    cxCheckBox1->setChecked(true);

    cxButton1 = new kzo::ThemedButton(QStringLiteral("Save"), Panel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new kzo::ThemedButton(QStringLiteral("Cancel / Undo"), Panel);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    for (kzo::ThemedButton *b : {cxButton1, cxButton2}) {
        b->setFixedSize(120, 30);
        // With autoDefault off, Enter in a field never fires Save. The event filter turns Enter
        // into a move to the next field instead.
        b->setAutoDefault(false);
    }
    connect(cxButton1, &QPushButton::clicked, this, &TdlgNewAddress::cxButton1Click);
    // Cancel goes through the overridden reject, so it closes with 2 as Escape does.
    connect(cxButton2, &QPushButton::clicked, this, &TdlgNewAddress::reject);

    auto *legend = new QVBoxLayout;
    legend->addWidget(lblMandatory);
    legend->addWidget(lblOneMandatory);
    legend->addSpacing(8);
    legend->addWidget(cxCheckBox1);
    legend->addStretch(1);
    legend->addWidget(cxButton1, 0, Qt::AlignRight);
    legend->addWidget(cxButton2, 0, Qt::AlignRight);
    return legend;
}

addresses::AddressValues TdlgNewAddress::values() const
{
    addresses::AddressValues v;
    v.reference = GridRef->text();
    v.company = GridCompany->text();
    v.title = GridTitle->text();
    v.lastName = GridLastName->text();
    v.firstName = GridFirstName->text();
    v.middleName = GridMiddleName->text();
    v.address1 = GridAddress1->text();
    v.address2 = GridAddress2->text();
    v.zip = GridZip->text();
    v.city = GridCity->text();
    // The combo's item data is returned, which is the country code, not the name the user sees.
    v.country = GridCountry->currentData().toString();
    v.phone = GridPhone->text();
    v.fax = GridFax->text();
    v.email = GridEmail->text();
    v.vat = GridVat->text();
    v.senderComment = GridSenderComment->toPlainText();
    v.permanent = cxCheckBox1->isChecked();
    return v;
}

void TdlgNewAddress::setValues(const addresses::AddressValues &v)
{
    GridRef->setText(v.reference);
    GridCompany->setText(v.company);
    GridTitle->setText(v.title);
    GridLastName->setText(v.lastName);
    GridFirstName->setText(v.firstName);
    GridMiddleName->setText(v.middleName);
    GridAddress1->setText(v.address1);
    GridAddress2->setText(v.address2);
    GridZip->setText(v.zip);
    GridCity->setText(v.city);
    // An empty code finds the blank first entry, so an address without a country shows the blank
    // choice.
    int index = GridCountry->findData(v.country);
    if (index < 0) {
        // A code the country list does not know is kept as it is.
        GridCountry->addItem(v.country, v.country);
        // The unknown code is appended with itself as both text and data. values() then gives back
        // the same code, and saving does not change it.
        index = GridCountry->count() - 1;
    }
    GridCountry->setCurrentIndex(index);
    GridPhone->setText(v.phone);
    GridFax->setText(v.fax);
    GridEmail->setText(v.email);
    GridVat->setText(v.vat);
    GridSenderComment->setPlainText(v.senderComment);
    cxCheckBox1->setChecked(v.permanent);
}

bool TdlgNewAddress::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves to the next row, as Tab does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key press is consumed after moving the focus, so the editor never sees Enter.
            // Other keys and events go on to the base filter.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgNewAddress::cxButton1Click()
{
    const addresses::AddressValues v = values();
    // Validation runs before any database work. A failed rule shows its message and the dialog
    // stays open with the user's input unchanged.
    const QString problem = addresses::validateAddress(v);
    if (!problem.isEmpty()) {
        ShowMessageDialog(this, problem);
        return;
    }
    // guardDb runs the save and reports failure through its return value. On failure the dialog
    // stays open, and saveAddress has already cancelled any pending edit.
    if (!guardDb(this, [&] { addresses::saveAddress(m_data, v, m_isNew, m_session.userId(), m_region); }))
        return;
    done(1);
}

void TdlgNewAddress::reject()
{
    // done(2) is used rather than QDialog's Rejected code of 0, so EditAddress's callers always
    // get 1 or 2.
    done(2);
}

std::unique_ptr<TdlgNewAddress> createNewAddressDialog(QWidget *owner, TMainData &data, const kzo::Session &session,
                                                       int region, bool isNew)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgNewAddress>(data, session, region, isNew, owner);
    // The two buttons are themed here rather than in the constructor, using the theme the builder
    // fetched once.
    for (kzo::ThemedButton *b : {dlg->cxButton1, dlg->cxButton2})
        kzo::themeButton(b, t, kzo::ButtonNormal | kzo::ButtonHot | kzo::ButtonFont | kzo::ButtonFontName);
    dlg->Panel->setGradient(t.ColorStatusStart, t.ColorGradientStop);
    QPalette titlePalette = dlg->cxLabel1->palette();
    // The title colour is the theme's button text, with black used when that colour is not set.
    // readableTextColor may swap it so the title stays legible on the panel's gradient.
    titlePalette.setColor(QPalette::WindowText,
                          kzo::readableTextColor(kzo::toQColor(t.ColorButtonText, Qt::black),
                                                 kzo::toQColor(t.ColorStatusStart),
                                                 kzo::toQColor(t.ColorGradientStop)));
    dlg->cxLabel1->setPalette(titlePalette);
    kzo::themeFonts(dlg.get(), t);
    // Only an edit is preset from the current row. A new address opens blank, with the permanent
    // box ticked.
    if (!isNew)
        dlg->setValues(addresses::currentValues(*data.dbAddress));
    // Centring comes last, after the fixed size and fonts are set.
    kzo::centreOver(dlg.get(), owner);
    return dlg;
}

int EditAddress(QWidget *owner, TMainData &data, const kzo::Session &session, int region, bool isNew)
{
    auto dlg = createNewAddressDialog(owner, data, session, region, isNew);
    // The QPointer notices if the dialog is destroyed while it runs. The unique_ptr then gives up
    // ownership without deleting it a second time.
    QPointer<TdlgNewAddress> alive(dlg.get());
    int result = kzo::answers::runDialog(dlg.get());
    if (!alive)
        (void)dlg.release(); // its owner took it down meanwhile
    // Any result other than 1, such as the 0 of a dialog closed some other way, is reported as 2.
    if (result != 1)
        result = 2;
    // The current row as the server has it now.
    Query &a = *data.dbAddress;
    // The current row is re-read whether or not the save went through. After a cancelled edit it
    // shows the stored values again, and after a save it shows what the server holds.
    if (a.isOpen() && a.recNo() >= 0) {
        guardDb(owner, [&] { a.refreshRecord(); });
    }
    return result;
}

// ---------------------------------------------------------------------------
// The external-warehouse dialog

namespace {

// One row of the warehouse address form: the dataset column, its caption, and the editor's maximum
// length.
struct WarehouseRow
{
    const char *field;
    const char *caption;
    int length;
};

constexpr WarehouseRow kWarehouseRows[] = {
    {"address_type_name", "Ref", addresses::ReferenceLength},
    {"company", "company", addresses::CompanyLength},
    {"first_name", "first_name", addresses::NameLength},
    {"middle_name", "middle_name", addresses::NameLength},
    {"last_name", "last_name", addresses::NameLength},
    {"address_1", "address_1", addresses::AddressLineLength},
    {"address_2", "address_2", addresses::AddressLineLength},
    {"zip", "zip", addresses::ZipLength},
    {"city", "city", addresses::CityLength},
    {"country", "country", 32},
    {"phone_1", "phone_1", addresses::PhoneLength},
    {"fax", "fax", addresses::PhoneLength},
    {"user_email", "user_email", addresses::EmailLength},
};

} // namespace

TdlgExternalWareHouse::TdlgExternalWareHouse(TMainData &data, int region, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data), m_region(region)
{
    setObjectName(QStringLiteral("dlgExternalWareHouse"));
    setWindowTitle(QStringLiteral("External Warehouses"));
    setFixedSize(582, 633);

    // The region list has its own query, owned by the dialog. It stays closed until Prepare opens
    // it.
    dbExternalCountry = new Query(data.MyConnection, this);
    dbExternalCountry->setObjectName(QStringLiteral("dbExternalCountry"));
    dbExternalCountry->setSQL(QStringLiteral("select * from jos_country where external_stock = 1"));

    Panel = kzo::addPanel(this);

    lblAddress = new QLabel(QStringLiteral("Warehouse Address"), Panel);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    AddressGrid = new QWidget(Panel);
    AddressGrid->setObjectName(QStringLiteral("AddressGrid"));
    auto *form = new QFormLayout(AddressGrid);
    form->setVerticalSpacing(1);
    for (const WarehouseRow &row : kWarehouseRows) {
        auto *editor = new QLineEdit(AddressGrid);
        editor->setObjectName(QStringLiteral("AddressGrid_") + QString::fromLatin1(row.field));
        // The "field" property ties each editor to its column. addressEditor, showAddress and
        // writeField all find the column through it.
        editor->setProperty("field", QString::fromLatin1(row.field));
        editor->setMaxLength(row.length);
        // The editors start read-only. writeField ignores read-only editors, so nothing is written
        // until Allow Editing unlocks them.
        editor->setReadOnly(true);
        auto *label = kzo::namedLabel(editor->objectName() + QStringLiteral("Caption"),
                                      QString::fromLatin1(row.caption), AddressGrid, editor);
        label->setMinimumWidth(110);
        form->addRow(label, editor);
        // An edit is written as soon as the user leaves its field or presses Enter, one column per
        // write.
        connect(editor, &QLineEdit::editingFinished, this, [this, editor] { writeField(editor); });
        m_editors.append(editor);
    }

    lblExternal = new QLabel(QStringLiteral("External Warehouses"), Panel);
    lblExternal->setObjectName(QStringLiteral("lblExternal"));
    m_model = new kzo::db::DatasetModel(
        dbExternalCountry,
        {Column{QStringLiteral("Region name"), QStringLiteral("country_name"), 140},
         Column{QStringLiteral("Region Email Address"), QStringLiteral("country_email"), 400}},
        this);
    ExternalView = new QTableView(Panel);
    ExternalView->setObjectName(QStringLiteral("ExternalView"));
    ExternalView->setModel(m_model);
    kzo::applyGridStyles(ExternalView);
    ExternalView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExternalView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExternalView->setSelectionMode(QAbstractItemView::SingleSelection);
    ExternalView->verticalHeader()->hide();
    ExternalView->horizontalHeader()->setStretchLastSection(true);
    ExternalView->setAccessibleName(lblExternal->text());
    ExternalView->setColumnWidth(0, 140);
    // Moving the current row of the region list re-points dbAddress at that warehouse. Invalid
    // indexes, such as those after a model reset, are ignored.
    connect(ExternalView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    ExternalViewFocusedRecordChanged(current.row());
            });

    btnShip = new kzo::ThemedButton(QStringLiteral("Ship items to this External Warehouse"), Panel);
    btnShip->setObjectName(QStringLiteral("btnShip"));
    btnCancel = new kzo::ThemedButton(QStringLiteral("Cancel"), Panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    cxButton1 = new kzo::ThemedButton(QStringLiteral("Allow Editing"), Panel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    for (kzo::ThemedButton *b : {btnShip, btnCancel, cxButton1}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(28);
    }
    connect(btnShip, &QPushButton::clicked, this, &TdlgExternalWareHouse::btnShipClick);
    connect(btnCancel, &QPushButton::clicked, this, &TdlgExternalWareHouse::btnCancelClick);
    connect(cxButton1, &QPushButton::clicked, this, &TdlgExternalWareHouse::cxButton1Click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnShip);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(lblAddress);
    layout->addWidget(AddressGrid);
    layout->addWidget(lblExternal);
    layout->addWidget(ExternalView, 1);
    layout->addLayout(buttons);

    Query *address = m_data.dbAddress;
    // The caller's current address is remembered by its key, so Cancel can find it again after the
    // list is re-queried.
    if (address->isOpen() && address->recNo() >= 0)
        m_chosen = address->asString(QStringLiteral("user_info_id"));
    // These three signals keep the editors showing dbAddress's current row after a move, a change
    // of the row, or a reset such as a refresh.
    connect(address, &kzo::db::Dataset::currentChanged, this, &TdlgExternalWareHouse::showAddress);
    connect(address, &kzo::db::Dataset::rowChanged, this, &TdlgExternalWareHouse::showAddress);
    connect(address, &kzo::db::Dataset::reset, this, &TdlgExternalWareHouse::showAddress);
    showAddress();
}

TdlgExternalWareHouse::~TdlgExternalWareHouse() = default;

QLineEdit *TdlgExternalWareHouse::addressEditor(const QString &field) const
{
    // This is a linear search over the editors in form order. It returns nullptr for a column the
    // form does not show.
    for (QLineEdit *e : m_editors)
        if (e->property("field").toString() == field)
            return e;
    return nullptr;
}

void TdlgExternalWareHouse::Prepare()
{
    // Closing first makes open re-run the query, so regions added since the last run appear.
    dbExternalCountry->close();
    dbExternalCountry->open();
    if (dbExternalCountry->recordCount() > 0)
        ExternalView->setCurrentIndex(m_model->index(0, 0));
}

void TdlgExternalWareHouse::showAddress()
{
    const Query &a = *m_data.dbAddress;
    const bool has = a.isOpen() && a.recNo() >= 0;
    for (QLineEdit *e : m_editors)
        e->setText(has ? a.asString(e->property("field").toString()) : QString());
}

void TdlgExternalWareHouse::writeField(QLineEdit *editor)
{
    if (editor->isReadOnly())
        return;
    Query &a = *m_data.dbAddress;
    if (!a.isOpen() || a.recNo() < 0)
        return;
    const QString field = editor->property("field").toString();
    // An unchanged value makes no write, so leaving a field without typing does not touch the row.
    if (a.asString(field) == editor->text())
        return;
    // Guarded writes are set just before the edit, so a column someone else changed since it was
    // read raises a WriteConflict rather than being overwritten.
    addresses::guardAddressWrites(a);
    try {
        a.edit();
        a.setValue(field, editor->text());
        a.post();
    } catch (const kzo::db::WriteConflict &e) {
        // The typing stays in its field, to be stored over the other's once seen.
        if (a.isEditing())
            a.cancel();
        ShowDbError(this, e);
    } catch (const DbError &e) {
        if (a.isEditing())
            a.cancel();
        ShowDbError(this, e);
        // After other errors the editors are reloaded from the row, and the unsaved typing is
        // dropped.
        showAddress();
    }
}

void TdlgExternalWareHouse::ExternalViewFocusedRecordChanged(int row)
{
    if (row < 0 || row >= dbExternalCountry->recordCount())
        return;
    // m_warehouse keeps the focused region's country_id. btnShipClick later checks the loaded
    // address against it.
    m_warehouse = int(kzo::db::Dataset::toInt(
        dbExternalCountry->valueAt(row, dbExternalCountry->fieldIndex(QStringLiteral("country_id")))));
    Query &a = *m_data.dbAddress;
    if (!guardDb(this, [&] {
            // Warehouse addresses are selected by the negated region id. Example: region
            // country_id 12 queries region -12, and btnShipClick expects the row's country_id to
            // be -12.
            a.setParam(QStringLiteral("region"), -m_warehouse);
            // A search text of the address screen must not hide the warehouse's address.
            a.setFilterSQL(QString());
            a.refresh();
        }))
        return;
    // Exactly one address must come back. Zero or two rows both show the support message, but the
    // list stays on that warehouse.
    if (a.recordCount() != 1)
        kzo::plainMessage(this, addresses::warehouseAddressMissingText());
}

void TdlgExternalWareHouse::btnShipClick()
{
    // Our rule: only to a focused warehouse whose one address the list
    // holds; a missing or doubled address is not shipped to.
    const Query &a = *m_data.dbAddress;
    // Each condition is checked on every click. m_warehouse 0 means no region was ever focused,
    // and the country_id test rejects a list that no longer matches the focused warehouse.
    if (m_warehouse == 0 || a.recordCount() != 1 || a.recNo() < 0
        || a.asInt(QStringLiteral("country_id")) != -m_warehouse) {
        kzo::plainMessage(this, addresses::warehouseAddressMissingText());
        return;
    }
    done(1);
}

void TdlgExternalWareHouse::btnCancelClick()
{
    // The region's list again, on the address the user had chosen: the
    // list's row number of the warehouse's address means nothing there.
    Query &a = *m_data.dbAddress;
    guardDb(this, [&] {
        // The caller's region is restored first. Only after the refresh can the remembered key be
        // located among the region's own rows.
        a.setParam(QStringLiteral("region"), m_region);
        a.refresh();
        // With no address remembered, the list stays wherever the refresh leaves it.
        if (!m_chosen.isEmpty())
            a.locate(QStringLiteral("user_info_id"), m_chosen);
    });
    // The dialog closes with 2 even when guardDb reported a failed refresh.
    done(2);
}

void TdlgExternalWareHouse::reject()
{
    // Escape and the window's close request both go through Cancel, so the caller's list is always
    // restored on any way out other than Ship.
    btnCancelClick();
}

void TdlgExternalWareHouse::cxButton1Click()
{
    // Unlocking is one-way for the dialog's lifetime, and it applies to every editor at once.
    for (QLineEdit *e : m_editors)
        e->setReadOnly(false);
}

std::unique_ptr<TdlgExternalWareHouse> createExternalWarehouseDialog(QWidget *owner, TMainData &data,
                                                                     const kzo::Session &session, int region)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgExternalWareHouse>(data, region, owner);
    for (kzo::ThemedButton *b : {dlg->btnShip, dlg->btnCancel, dlg->cxButton1})
        kzo::themeButton(b, t);
    kzo::themeFonts(dlg.get(), t);
    dlg->Panel->setGradient(t.ColorStatusStart, t.ColorGradientStop);
    // The button is hidden rather than disabled for the roles that may not edit, so those users
    // never see the option.
    dlg->cxButton1->setVisible(addresses::mayEditWarehouseAddress(session.userRole()));
    kzo::centreOver(dlg.get(), owner);
    return dlg;
}

bool ChooseExternalWarehouse(QWidget *owner, TMainData &data, const kzo::Session &session, int region)
{
    auto dlg = createExternalWarehouseDialog(owner, data, session, region);
    // Prepare runs before the dialog is shown, so the list and the first warehouse's address are
    // loaded when it opens.
    dlg->Prepare();
    QPointer<TdlgExternalWareHouse> alive(dlg.get());
    const int result = kzo::answers::runDialog(dlg.get());
    // As in EditAddress, if the dialog was destroyed during the run, ownership is released so it
    // is not deleted twice.
    if (!alive)
        (void)dlg.release();
    // Only Ship closes with 1. Cancel, Escape and any other close give false.
    return result == 1;
}
