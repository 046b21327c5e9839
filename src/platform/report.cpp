/*
 * Builds banded page reports and formats numbers and dates for them. A Report holds bands (page
 * header, group header, detail, group footer, summary, page footer), and each band holds elements
 * whose text, picture, colour or drawing comes from callbacks given a ReportContext. layout
 * measures every band for its context on a given device, lets growing texts push lower elements
 * down, and flows the bands onto pages in millimetres, keeping room for the page footer. Page
 * numbers are filled into every placed band once all pages exist. render then sets up the device,
 * lays out, keeps the asked page range and paints it; tableReport turns a model into such a
 * report.
 */
#include "platform/report.h"

#include <QBuffer>
#include <QImageReader>

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QIcon>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace kzo {

// ---- Bands ------------------------------------------------------------------

namespace {

// A new element of a band: its kind and place; the caller fills the rest.
ReportElement &appendElement(QList<ReportElement> &elements, ReportElement::Kind kind, const QRectF &rect)
{
    // The returned reference points into the list, so it can be used only until this band's
    // element list changes again.
    ReportElement e;
    e.kind = kind;
    e.rect = rect;
    elements.append(e);
    return elements.last();
}

} // namespace

// A height of zero or less is replaced in measureBand by one line of the font, and a width of zero
// or less stretches the text to the body's right edge.
ReportElement &ReportBand::addText(qreal left, qreal top, qreal width, qreal height, const QFont &font, ReportText text,
                                   Qt::Alignment alignment)
{
    ReportElement &e = appendElement(elements, ReportElement::Text, QRectF(left, top, width, height));
    e.font = font;
    e.text = std::move(text);
    e.alignment = alignment;
    return e;
}

ReportElement &ReportBand::addLabel(qreal left, qreal top, const QFont &font, const QString &caption, qreal width)
{
    // The caption is captured by value, so later changes to the caller's string do not reach the
    // report; the zero height gets one font line at layout.
    return addText(left, top, width, 0, font, [caption](const ReportContext &) { return caption; });
}

ReportElement &ReportBand::addLine(qreal left, qreal top, qreal length)
{
    // A zero length as well as a zero height makes measureBand stretch the line to the body's
    // right edge.
    return appendElement(elements, ReportElement::Line, QRectF(left, top, length, 0));
}

ReportElement &ReportBand::addVLine(qreal left, qreal top, qreal length)
{
    // A vertical line has zero width and its length as height; paintBand draws it vertically
    // because its height is above zero.
    return appendElement(elements, ReportElement::Line, QRectF(left, top, 0, length));
}

ReportElement &ReportBand::addBox(qreal left, qreal top, qreal width, qreal height)
{
    return appendElement(elements, ReportElement::Box, QRectF(left, top, width, height));
}

ReportElement &ReportBand::addPicture(qreal left, qreal top, qreal width, qreal height, ReportImage image)
{
    ReportElement &e = appendElement(elements, ReportElement::Picture, QRectF(left, top, width, height));
    e.image = std::move(image);
    return e;
}

ReportElement &ReportBand::addDraw(qreal left, qreal top, qreal width, qreal height, ReportDraw draw)
{
    ReportElement &e = appendElement(elements, ReportElement::Draw, QRectF(left, top, width, height));
    e.draw = std::move(draw);
    return e;
}

// An empty family or "Arial" in any letter case is replaced by kReportFontFamily; any other family
// is kept as given.
QFont reportFont(qreal pointSize, bool bold, bool underline, const QString &family)
{
    // The sans-serif hint guides the fallback font when the chosen family is not installed.
    const bool designFamily = family.isEmpty() || family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0;
    QFont f(designFamily ? QString::fromLatin1(kReportFontFamily) : family);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// ---- Layout -------------------------------------------------------------------

namespace {

// Millimetre to device-pixel conversion from the device's logical DPI: at 96 dpi, x is 96 / 25.4 ≈
// 3.78, so a 10 mm wide rect becomes 37.8 px.
struct Scale
{
    qreal x = 1; // device pixels per millimetre
    qreal y = 1;
    explicit Scale(const QPaintDevice *d) : x(d->logicalDpiX() / 25.4), y(d->logicalDpiY() / 25.4) { }
    QRectF px(const QRectF &mm) const { return QRectF(mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y); }
};

// Texts keep their line breaks (carriage returns included) only where they wrap.
QString displayText(const QString &text, bool multiLine)
{
    QString t = text;
    // "\r\n" must become one break before lone carriage returns are replaced, or it would count as
    // two breaks; "a\r\nb" single-line gives "a b".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!multiLine)
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

int textFlags(const ReportElement &e)
{
    // Growing texts wrap too, so the height measured for them in measureBand matches how paintBand
    // draws them.
    int flags = int(e.alignment);
    if (e.wrap || e.grow)
        flags |= Qt::TextWordWrap;
    return flags;
}

bool inContext(const ReportBand &band, const ReportContext &ctx)
{
    // An empty band is never placed; without printWhen a band prints in every context.
    return !band.isEmpty() && (!band.printWhen || band.printWhen(ctx));
}

} // namespace

QSizeF Report::bodySize() const
{
    // Landscape swaps the page's width and height before the margins are taken off: A4 with 10 mm
    // margins on each side gives a 277 x 190 mm body.
    QSizeF s = pageSize.size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape)
        s.transpose();
    return QSizeF(s.width() - margins.left() - margins.right(), s.height() - margins.top() - margins.bottom());
}

QPageLayout Report::pageLayout() const
{
    return QPageLayout(pageSize, orientation, margins, QPageLayout::Millimeter);
}

namespace {

// The band with its elements' final rects and its height for one context.
Report::PlacedBand measureBand(const ReportBand &band, const ReportContext &ctx, qreal bodyWidth,
                               const QPaintDevice *device)
{
    // Rects stay in millimetres relative to the band's top; the device is used only for font
    // metrics, converted back through Scale.
    const Scale sc(device);
    Report::PlacedBand pb;
    pb.band = &band;
    pb.context = ctx;
    pb.height = band.height;

    QList<QRectF> rects;
    rects.reserve(band.elements.size());
    for (const ReportElement &e : band.elements) {
        QRectF r = e.rect;
        // Lines with no extent at all run to the body's right edge; other elements with no width
        // take the rest of the body width, never below zero.
        if (e.kind == ReportElement::Line) {
            if (r.height() <= 0 && r.width() <= 0)
                r.setWidth(bodyWidth - r.left());
        } else if (r.width() <= 0) {
            r.setWidth(std::max<qreal>(0, bodyWidth - r.left()));
        }
        // A text without height gets one line of its font, the pixel height divided by pixels per
        // millimetre.
        if (e.kind == ReportElement::Text && r.height() <= 0)
            r.setHeight(QFontMetricsF(e.font, device).height() / sc.y);
        rects.append(r);
    }

    // Growing texts: each moves the elements that start below its designed
    // bottom down by what it grew.
    QList<int> order(band.elements.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Elements are handled top first; the stable sort keeps elements with the same top in the
    // order they were added.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rects[a].top() < rects[b].top(); });
    struct Growth
    {
        qreal bottom;
        qreal delta;
    };
    // Each growth records a grown text's designed bottom and how much it grew; all positions
    // compared are designed positions, before any shift.
    QList<Growth> growths;
    bool grew = false;
    for (int i : order) {
        const ReportElement &e = band.elements[i];
        QRectF &r = rects[i];
        const qreal designedTop = r.top();
        qreal shift = 0;
        // A text designed at top 5, 4 high, that needs 10 mm adds a growth of 6 at bottom 9: an
        // element at top 12 moves to 18, one at top 7 stays where it is.
        for (const Growth &g : growths)
            if (g.bottom <= designedTop + 0.01)
                shift += g.delta;
        const qreal designedBottom = r.bottom();
        r.translate(0, shift);
        if (shift > 0)
            grew = true;
        if (e.kind == ReportElement::Text && e.grow && e.text) {
            const QString t = displayText(e.text(ctx), true);
            if (!t.isEmpty()) {
                const QFontMetricsF fm(e.font, device);
                // The needed height is measured at the element's width in pixels with an unbounded
                // height, then converted back to millimetres.
                const QRectF need = fm.boundingRect(QRectF(0, 0, r.width() * sc.x, 1e9), textFlags(e), t);
                const qreal h = need.height() / sc.y;
                // The 0.01 mm tolerance keeps rounding noise from counting as growth.
                if (h > r.height() + 0.01) {
                    growths.append({designedBottom, h - r.height()});
                    r.setHeight(h);
                    grew = true;
                }
            }
        }
    }
    // Only when something grew or moved can the band become taller than its designed height; it
    // never becomes shorter.
    if (grew)
        for (const QRectF &r : rects)
            pb.height = std::max(pb.height, r.bottom());
    pb.rects = rects;
    return pb;
}

} // namespace

// Bands flow down from y = 0 at the body's top; pages are appended as bands overflow, and paint
// expects these pages on the same device.
QList<Report::Page> Report::layout(const QPaintDevice *device) const
{
    const QSizeF body = bodySize();
    QList<Page> pages;
    // Negative group counts act as zero.
    const int groupCount = std::max(0, groups);

    // The page footer's room is kept free on every page.
    const qreal footerHeight = pageFooter.isEmpty() ? 0.0 : measureBand(pageFooter, {}, body.width(), device).height;
    // Content must end above this line; the footer's height is measured once with an empty context
    // to reserve its room on every page.
    const qreal bottom = body.height() - footerHeight;

    qreal y = 0;
    // Set by startPage after the headers, so a page holding only headers never breaks again.
    qreal bodyStart = 0; // where this page's own content begins (below the headers)
    int currentGroup = -1;

    // Places a band at the current y without checking for room; used for the headers at the top of
    // a new page.
    auto placeAt = [&](const ReportBand &band, const ReportContext &ctx) {
        PlacedBand pb = measureBand(band, ctx, body.width(), device);
        pb.top = y;
        y += pb.height;
        pages.last().bands.append(pb);
    };
    // The page header sees the row that is about to be placed next; a group header is repeated
    // only when the group goes on from an earlier page and it asks for repetition.
    auto startPage = [&](int group, int nextRow, bool continuesGroup) {
        Page p;
        p.group = group;
        pages.append(p);
        y = 0;
        ReportContext ctx;
        ctx.group = group;
        ctx.row = nextRow;
        if (inContext(pageHeader, ctx))
            placeAt(pageHeader, ctx);
        if (continuesGroup && group >= 0 && groupHeader.repeatOnEveryPage) {
            ReportContext gctx;
            gctx.group = group;
            if (inContext(groupHeader, gctx))
                placeAt(groupHeader, gctx);
        }
        bodyStart = y;
    };
    // Places a band, first starting a new page when it does not fit and the
    // page already holds content of its own (a band taller than a page is
    // placed on a fresh page and runs over its end).
    auto put = [&](const ReportBand &band, const ReportContext &ctx, bool continuesGroup) {
        if (!inContext(band, ctx))
            return;
        PlacedBand pb = measureBand(band, ctx, body.width(), device);
        // With bottom 250 mm and y 245, a band 10 mm high ends at 255 and opens a new page, unless
        // the page holds no content of its own yet.
        if (y + pb.height > bottom + 0.001 && y > bodyStart + 0.001)
            startPage(currentGroup, ctx.row, continuesGroup);
        pb.top = y;
        y += pb.height;
        pages.last().bands.append(pb);
    };

    // With no groups, only the summary is put between the page headers and footers; no detail rows
    // are placed.
    if (groupCount == 0)
        startPage(-1, -1, false);
    for (int g = 0; g < groupCount; ++g) {
        currentGroup = g;
        // Without rowsIn each group has no detail rows; a negative count acts as zero.
        const int rows = rowsIn ? std::max(0, rowsIn(g)) : 0;
        // The first group, or every group with newPagePerGroup, opens a page; later groups
        // otherwise continue on the current page, which keeps the group it was started for unless
        // it has none.
        if (g == 0 || newPagePerGroup)
            startPage(g, rows > 0 ? 0 : -1, false);
        else
            pages.last().group = pages.last().group < 0 ? g : pages.last().group;
        ReportContext ctx;
        ctx.group = g;
        // The group header is put with continuesGroup false, so if it overflows the new page does
        // not repeat it as well.
        put(groupHeader, ctx, false);
        for (int r = 0; r < rows; ++r) {
            ctx.row = r;
            // Detail rows and the group footer break with continuesGroup true, which repeats the
            // group header on the next page.
            put(detail, ctx, true);
        }
        ctx.row = -1;
        put(groupFooter, ctx, true);
    }
    // The summary is placed after the last group with a default context.
    put(summary, ReportContext{}, false);

    // Page numbers, then the page footers with them.
    const int sheets = int(pages.size());
    // Page numbers can be set only now, when the number of pages is known; sheet counts the whole
    // document.
    for (int i = 0; i < sheets; ++i) {
        int first = i, last = i;
        // With pagesPerGroup, numbering runs over the adjacent pages of the same group: pages of
        // groups [0, 0, 1] give the third page as page 1 of 1 and sheet 3 of 3.
        if (pagesPerGroup) {
            while (first > 0 && pages[first - 1].group == pages[i].group)
                --first;
            while (last + 1 < sheets && pages[last + 1].group == pages[i].group)
                ++last;
        } else {
            first = 0;
            last = sheets - 1;
        }
        // Every placed band's context is updated, so text callbacks see the page numbers when
        // painted.
        for (PlacedBand &pb : pages[i].bands) {
            pb.context.page = i - first + 1;
            pb.context.pages = last - first + 1;
            pb.context.sheet = i + 1;
            pb.context.sheets = sheets;
        }
        ReportContext fctx;
        fctx.group = pages[i].group;
        fctx.page = i - first + 1;
        fctx.pages = last - first + 1;
        fctx.sheet = i + 1;
        fctx.sheets = sheets;
        // The footer is measured again with its full context and placed at the reserved bottom,
        // not at y.
        if (inContext(pageFooter, fctx)) {
            PlacedBand pb = measureBand(pageFooter, fctx, body.width(), device);
            pb.top = bottom;
            pages[i].bands.append(pb);
        }
    }
    return pages;
}

// ---- Painting -------------------------------------------------------------------

namespace {

// Each element's rect is shifted by its band's top on the page and converted to device pixels just
// before drawing.
void paintBand(QPainter &p, const Report::PlacedBand &pb, qreal bodyWidth, const Scale &sc)
{
    const ReportBand &band = *pb.band;
    const ReportContext &ctx = pb.context;
    if (band.background) {
        const QColor c = band.background(ctx);
        // An invalid colour from the callback means no background; backgroundWidth limits the
        // fill, never beyond the body width.
        if (c.isValid())
            p.fillRect(
                sc.px(QRectF(0, pb.top, band.backgroundWidth > 0 ? qMin(band.backgroundWidth, bodyWidth) : bodyWidth,
                             pb.height)),
                c);
    }
    for (int i = 0; i < band.elements.size(); ++i) {
        const ReportElement &e = band.elements[i];
        const QRectF mm = pb.rects[i].translated(0, pb.top);
        const QRectF r = sc.px(mm);
        switch (e.kind) {
        case ReportElement::Text: {
            if (!e.text)
                break;
            const QString t = displayText(e.text(ctx), e.wrap || e.grow);
            if (t.isEmpty())
                break;
            p.setFont(e.font);
            p.setPen(e.color);
            p.drawText(r, textFlags(e), t);
            break;
        }
        case ReportElement::Line: {
            p.setPen(QPen(e.color, e.penWidth * sc.x, Qt::SolidLine, Qt::FlatCap));
            // A positive height draws a vertical line down the left edge, else a horizontal one
            // along the top; the flat cap makes lines end exactly at their rect.
            if (mm.height() > 0)
                p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
            else
                p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
            break;
        }
        case ReportElement::Box:
            // A pen width of zero draws the box without an outline; an invalid fill leaves it
            // unfilled.
            p.setPen(e.penWidth > 0 ? QPen(e.color, e.penWidth * sc.x) : QPen(Qt::NoPen));
            p.setBrush(e.fill.isValid() ? QBrush(e.fill) : QBrush(Qt::NoBrush));
            p.drawRect(r);
            // The brush is reset so later shapes on this painter are not filled with the box's
            // colour.
            p.setBrush(Qt::NoBrush);
            break;
        case ReportElement::Picture: {
            if (!e.image)
                break;
            const QImage img = e.image(ctx);
            if (img.isNull() || r.isEmpty())
                break;
            // The image is fitted inside its rect keeping its aspect ratio and centred there, so a
            // wide image in a square rect leaves empty bands above and below.
            QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(0, 0), s);
            target.moveCenter(r.center());
            p.drawImage(target, img);
            break;
        }
        case ReportElement::Draw:
            if (e.draw) {
                // save and restore keep pen, brush or transform changes made by the callback from
                // reaching later elements.
                p.save();
                e.draw(p, r, ctx);
                p.restore();
            }
            break;
        }
    }
}

} // namespace

void Report::paint(QPainter &painter, QPagedPaintDevice *device, const QList<Page> &pages) const
{
    const Scale sc(device);
    const qreal width = bodySize().width();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < pages.size(); ++i) {
        // The first page is already open when painting starts; each later one is opened before its
        // bands are drawn.
        if (i > 0)
            device->newPage();
        for (const PlacedBand &pb : pages[i].bands)
            paintBand(painter, pb, width, sc);
    }
}

// Pages are counted from 1 and lastPage zero or less means to the end: with 5 pages, first 4 and
// last 9 paint pages 4 and 5, first 7 paints only page 5.
int Report::render(QPagedPaintDevice *device, int firstPage, int lastPage) const
{
    device->setPageLayout(pageLayout());
    // Title and creator go into the printer or PDF metadata only when set; other paged devices
    // just get the page layout.
    if (auto *printer = dynamic_cast<QPrinter *>(device)) {
        // Not full page: the painter's origin is the body's top-left inside the margins, which is
        // where the layout's millimetre coordinates start.
        printer->setFullPage(false);
        if (!title.isEmpty())
            printer->setDocName(title);
        if (!creator.isEmpty())
            printer->setCreator(creator);
    } else if (auto *pdf = dynamic_cast<QPdfWriter *>(device)) {
        if (!title.isEmpty())
            pdf->setTitle(title);
        if (!creator.isEmpty())
            pdf->setCreator(creator);
    }
    QList<Page> pages = layout(device);
    const int first = qBound(1, firstPage, qMax(1, int(pages.size())));
    const int last = lastPage > 0 ? qBound(first, lastPage, int(pages.size())) : int(pages.size());
    // The page contexts keep the numbers of the whole layout, so a printed range still shows e.g.
    // "Page 4 of 5".
    pages = pages.mid(first - 1, last - first + 1);
    QPainter painter;
    // A painter that cannot start on the device paints nothing and reports zero pages.
    if (!painter.begin(device))
        return 0;
    paint(painter, device, pages);
    painter.end();
    return int(pages.size());
}

// ---- Tables ---------------------------------------------------------------------

namespace {

// A snapshot of the model taken once by tableReport and shared by the band callbacks, so the
// report keeps its data after the model changes or goes away.
struct TableData
{
    QStringList captions;
    QList<QStringList> texts;    // per row, per column
    QList<QList<QImage>> images; // per row, per column (picture columns given as images)
    // Pictures given as stored bytes stay compressed here and are decoded
    // when their row is painted, at the size they are printed: a long list
    // never holds every decoded picture at once.
    QList<QList<QByteArray>> pictureBytes;
};

// Decodes stored picture bytes at no more than `maxSize` pixels.
QImage decodeScaled(const QByteArray &bytes, const QSize &maxSize)
{
    // Only the header size is read first; a larger image is decoded straight to the reduced size,
    // e.g. 3000 x 2000 with a 600 x 600 limit gives 600 x 400. An unknown size decodes at full
    // size.
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > maxSize.width() || full.height() > maxSize.height()))
        reader.setScaledSize(full.scaled(maxSize, Qt::KeepAspectRatio));
    return reader.read();
}

// The decoration role is tried as image, pixmap and icon (drawn at 64 x 64) in that order; stored
// bytes in the edit role are decoded as a last resort.
QImage cellImage(const QAbstractItemModel &model, const QModelIndex &idx)
{
    const QVariant d = model.data(idx, Qt::DecorationRole);
    if (d.canConvert<QImage>() && !d.value<QImage>().isNull())
        return d.value<QImage>();
    if (d.canConvert<QPixmap>() && !d.value<QPixmap>().isNull())
        return d.value<QPixmap>().toImage();
    if (d.canConvert<QIcon>() && !d.value<QIcon>().isNull())
        return d.value<QIcon>().pixmap(64, 64).toImage();
    const QVariant e = model.data(idx, Qt::EditRole);
    if (e.typeId() == QMetaType::QByteArray)
        return QImage::fromData(e.toByteArray());
    return QImage();
}

} // namespace

Report tableReport(const QAbstractItemModel &model, const TableReportOptions &options)
{
    // Every cell is read here, once, into the snapshot; the report's callbacks read only the
    // snapshot afterwards.
    auto data = std::make_shared<TableData>();
    const QList<TableReportColumn> cols = options.columns;
    // An empty column caption takes the model's horizontal header text.
    for (const TableReportColumn &c : cols)
        data->captions << (c.caption.isEmpty() ? model.headerData(c.modelColumn, Qt::Horizontal).toString()
                                               : c.caption);
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList texts;
        QList<QImage> images;
        QList<QByteArray> bytes;
        for (const TableReportColumn &c : cols) {
            const QModelIndex idx = model.index(r, c.modelColumn);
            // Picture columns hold no text; non-picture columns store no image or bytes, so every
            // row's lists stay aligned with the columns.
            texts << (c.picture ? QString() : model.data(idx, Qt::DisplayRole).toString());
            const QVariant stored = c.picture ? model.data(idx, Qt::EditRole) : QVariant();
            // Stored bytes without a decoration are kept compressed and decoded per row at print
            // time; every other picture is decoded now through cellImage.
            const bool asBytes =
                stored.typeId() == QMetaType::QByteArray && !model.data(idx, Qt::DecorationRole).isValid();
            images << (c.picture && !asBytes ? cellImage(model, idx) : QImage());
            bytes << (asBytes ? stored.toByteArray() : QByteArray());
        }
        data->texts << texts;
        data->images << images;
        data->pictureBytes << bytes;
    }

    Report rep;
    rep.title = options.title;
    rep.groups = 1;
    // The whole table is one group, its detail rows being the model's rows.
    rep.rowsIn = [data](int) { return int(data->texts.size()); };
    const QFont font = reportFont(options.fontSize, false, false, options.fontFamily);
    const QFont bold = reportFont(options.fontSize, true, false, options.fontFamily);
    // The font size in points turned into millimetres with 40 % leading: 10 pt gives 10 × 25.4 /
    // 72 ≈ 3.53 mm, times 1.4 ≈ 4.94 mm.
    const qreal lineHeight = options.fontSize * 25.4 / 72 * 1.4;

    if (!options.title.isEmpty()) {
        // Room for the title at 1.4 times the font size plus a gap.
        rep.pageHeader.height = lineHeight * 1.6 + 2;
        rep.pageHeader.addLabel(0, 0, reportFont(options.fontSize * 1.4, true, false, options.fontFamily),
                                options.title);
    }
    ReportBand &head = rep.groupHeader;
    head.height = lineHeight + 1.5;
    // The column captions repeat at the top of each page the table continues onto.
    head.repeatOnEveryPage = true;
    ReportBand &row = rep.detail;
    row.height = options.rowHeight;
    if (options.shading.isValid()) {
        const QColor shade = options.shading;
        // The second, fourth and later odd-indexed rows get the shade; an invalid colour from the
        // others leaves them unfilled.
        row.background = [shade](const ReportContext &c) { return c.row % 2 == 1 ? shade : QColor(); };
    }
    ReportBand &foot = rep.groupFooter;
    bool anyFooter = false;
    qreal x = 0;
    for (int i = 0; i < cols.size(); ++i) {
        const TableReportColumn &c = cols[i];
        // The column's horizontal alignment is kept and every cell is centred vertically.
        const Qt::Alignment h = c.alignment & Qt::AlignHorizontal_Mask;
        head.addText(
            x + 0.5, 0.5, c.width - 1, lineHeight, bold,
            [data, i](const ReportContext &) { return data->captions.value(i); }, h | Qt::AlignVCenter);
        if (c.picture) {
            // At most 300 dpi of the printed size.
            const QSize maxPixels(qMax(1, qRound((c.width - 1) / 25.4 * 300)),
                                  qMax(1, qRound((options.rowHeight - 0.6) / 25.4 * 300)));
            // The picture's pixel limit is its printed size at 300 dpi: a 30 mm column and 20 mm
            // rows give 343 x 229 pixels.
            row.addPicture(x + 0.5, 0.3, c.width - 1, options.rowHeight - 0.6,
                           [data, i, maxPixels](const ReportContext &ctx) {
                               if (ctx.row < 0 || ctx.row >= data->images.size())
                                   return QImage();
                               // Rows given as images have empty bytes here, so the image is used;
                               // otherwise the bytes are decoded for this row only.
                               const QByteArray &bytes = data->pictureBytes[ctx.row][i];
                               return bytes.isEmpty() ? data->images[ctx.row].value(i) : decodeScaled(bytes, maxPixels);
                           });
        } else {
            row.addText(
                x + 0.5, 0, c.width - 1, options.rowHeight, font,
                [data, i](const ReportContext &ctx) {
                    // Rows outside the snapshot, such as the -1 of a non-detail context, show no
                    // text.
                    return ctx.row >= 0 && ctx.row < data->texts.size() ? data->texts[ctx.row].value(i) : QString();
                },
                h | Qt::AlignVCenter);
        }
        // Footer texts are fixed strings per column; the footer band stays empty, and so
        // unprinted, when no column has one.
        if (!c.footer.isEmpty()) {
            anyFooter = true;
            foot.addText(
                x + 0.5, 1.0, c.width - 1, lineHeight, bold, [text = c.footer](const ReportContext &) { return text; },
                h | Qt::AlignVCenter);
        }
        // Columns sit side by side from the left with 0.5 mm inset on each side; after the loop x
        // is the table's total width.
        x += c.width;
    }
    // The rule under the captions spans only the columns, not the full body.
    head.addLine(0, lineHeight + 1, x);
    row.backgroundWidth = x; // the shading ends with the last column
    if (anyFooter) {
        foot.height = lineHeight + 2;
        foot.addLine(0, 0.5, x);
    }
    if (options.pageNumbers) {
        rep.pageFooter.height = lineHeight + 1;
        // Zero width stretches the page number across the body so the right alignment puts it at
        // the body's right edge.
        rep.pageFooter.addText(
            0, 1, 0, lineHeight, font,
            [](const ReportContext &c) { return QStringLiteral("Page %1 of %2").arg(c.page).arg(c.pages); },
            Qt::AlignRight | Qt::AlignVCenter);
    }
    return rep;
}

void printReport(const Report &report, QPrinter *printer)
{
    // Renders all pages of the report that onChosenPaper returns for it.
    onChosenPaper(report).render(printer);
}

// ---- Formats ----------------------------------------------------------------------

namespace {

// The first character outside single quotes that is neither a letter nor a space: "dd.MM.yyyy"
// gives '.', "'Week' d/M" gives '/'.
QChar firstSeparator(const QString &format, QChar fallback)
{
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\''))
            quote = c;
        else if (!c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

// Semicolons inside double or single quotes do not split, and quotes stay in the section text:
// "0.00;(0.00);'zero'" gives three sections.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

// One format character, or one quoted run, of a number section.
struct Token
{
    enum Kind {
        Zero,
        Hash,
        Point,
        Comma,
        Literal
    };
    Kind kind;
    QString text;
};

QList<Token> tokenize(const QString &section, const QLocale &locale)
{
    QList<Token> tokens;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quoted run becomes one literal without its quotes; an unclosed quote runs to the
            // section's end.
            const int end = section.indexOf(c, i + 1);
            const int stop = end < 0 ? int(section.size()) : end;
            tokens.append(Token{Token::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == QLatin1Char('0')) {
            tokens.append(Token{Token::Zero, {}});
        } else if (c == QLatin1Char('#')) {
            tokens.append(Token{Token::Hash, {}});
        } else if (c == QLatin1Char('.')) {
            tokens.append(Token{Token::Point, {}});
        } else if (c == QLatin1Char(',')) {
            tokens.append(Token{Token::Comma, {}});
        } else if (c == QLatin1Char('$')) {
            // '$' is replaced by the locale's currency symbol.
            tokens.append(Token{Token::Literal, locale.currencySymbol(QLocale::CurrencySymbol)});
        } else {
            tokens.append(Token{Token::Literal, QString(c)});
        }
    }
    return tokens;
}

// Formats a non-negative value with one section.
QString formatSection(const QString &section, double value, const QLocale &locale, bool *isZero)
{
    // Zeros are required digits and hashes optional ones; the first point splits integer and
    // decimal places; any comma anywhere turns on thousands grouping.
    const QList<Token> tokens = tokenize(section, locale);
    int firstDigit = -1, lastDigit = -1, point = -1;
    bool thousands = false;
    for (int i = 0; i < tokens.size(); ++i) {
        switch (tokens[i].kind) {
        case Token::Zero:
        case Token::Hash:
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            break;
        case Token::Point:
            if (point < 0)
                point = i;
            break;
        case Token::Comma: thousands = true; break;
        case Token::Literal: break;
        }
    }
    // A section like "zero" or "'n/a'" prints only its literals, whatever the value.
    if (firstDigit < 0) {
        // No digits: the section is a fixed text.
        QString out;
        for (const Token &t : tokens)
            if (t.kind == Token::Literal)
                out += t.text;
        *isZero = false;
        return out;
    }
    // Example "#,##0.00": one integer zero, two decimal zeros, no decimal hashes, grouping on.
    int intZeros = 0, decZeros = 0, decHashes = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        const bool afterPoint = point >= 0 && i > point;
        if (tokens[i].kind == Token::Zero)
            (afterPoint ? decZeros : intZeros)++;
        else if (tokens[i].kind == Token::Hash && afterPoint)
            decHashes++;
    }
    // Rounded to all decimal places, then trailing zeros beyond the required ones are dropped:
    // "0.##" prints 2.5 as "2.5" and 3 as "3" without a decimal point.
    const int maxDec = decZeros + decHashes;
    // Halves round away from zero.
    const double scale = std::pow(10.0, maxDec);
    const double rounded = std::round(value * scale) / scale;
    *isZero = rounded == 0.0;
    const QString digits = QString::number(rounded, 'f', maxDec);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = maxDec > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (frac.size() > decZeros && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no integer zeros a zero integer part disappears: "#.00" prints 0.25 as ".25".
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    // A separator goes before each digit with a multiple of three digits after it: "1234567"
    // becomes "1,234,567" with a comma separator.
    if (thousands && intPart.size() > 3) {
        QString grouped;
        const int n = int(intPart.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += locale.groupSeparator();
            grouped += intPart.at(i);
        }
        intPart = grouped;
    }
    QString number = intPart;
    if (!frac.isEmpty())
        number += locale.decimalPoint() + frac;

    // Literals before the first digit lead, after the last one trail; those
    // in between follow the integer part or the fraction, as they stand.
    QString prefix, middleInt, middleFrac, suffix;
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Literal)
            continue;
        if (i < firstDigit)
            prefix += tokens[i].text;
        else if (i > lastDigit)
            suffix += tokens[i].text;
        else if (point < 0 || i < point)
            middleInt += tokens[i].text;
        else
            middleFrac += tokens[i].text;
    }
    return prefix + number + middleInt + middleFrac + suffix;
}

} // namespace

// Up to three sections, for positive, negative and zero values; 1234.5 with "#,##0.00" gives
// "1,234.50" in a locale using ',' and '.'.
QString formatNumber(const QString &format, double value, const QLocale &locale)
{
    // NaN has no text.
    if (std::isnan(value))
        return QString();
    const QStringList sections = splitSections(format);
    QString section = sections.value(0);
    bool minus = false;
    double v = value;
    // A negative value is formatted as its absolute value; its own section, when present and not
    // empty, replaces the minus sign.
    if (value < 0) {
        v = -value;
        if (sections.size() >= 2 && !sections.at(1).isEmpty())
            section = sections.at(1);
        else
            minus = true;
    } else if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        // The zero section is used only for an exact zero, not for a value that rounds to zero.
        section = sections.at(2);
    }
    bool isZero = false;
    const QString out = formatSection(section, v, locale, &isZero);
    // No sign is added when the result rounded to zero: -0.004 with "0.00" gives "0.00".
    return minus && !isZero ? locale.negativeSign() + out : out;
}

// The first separator of the locale's short date format, '/' when it has none; timeSeparator does
// the same for times with ':'.
QChar dateSeparator(const QLocale &locale)
{
    return firstSeparator(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
}

QChar timeSeparator(const QLocale &locale)
{
    return firstSeparator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

// Letters are matched in runs ignoring case, so "DD" and "dd" both print a two-digit day; quoted
// text is copied without its quotes.
QString formatDateTime(const QString &format, const QDateTime &value, const QLocale &locale)
{
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;
    const int n = int(format.size());
    // The length of the run of the letter at i, in either case: in "yyyy-MM" the run at 0 is 4.
    auto run = [&](int i) {
        int k = i;
        while (k < n && format.at(k).toLower() == format.at(i).toLower())
            ++k;
        return k - i;
    };
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            // Quoted text leaves afterHour as it was.
            i = stop + 1;
            continue;
        }
        const int len = run(i);
        // Four or more d's give the long day name, three the short name, two a padded day and one
        // the bare day.
        if (lc == QLatin1Char('d')) {
            if (len >= 4)
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (len == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += len == 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) : QString::number(d.day());
        } else if (lc == QLatin1Char('m')) {
            // An 'm' run of one or two right after an hour means minutes; elsewhere it means the
            // month, so "dd/mm/yyyy hh:mm" prints the month first and minutes last.
            if (afterHour && len <= 2)
                out += len == 2 ? QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'))
                                : QString::number(t.minute());
            else if (len >= 4)
                out += locale.monthName(d.month(), QLocale::LongFormat);
            else if (len == 3)
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            else
                out += len == 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'))
                                : QString::number(d.month());
        } else if (lc == QLatin1Char('y')) {
            // Two or fewer y's give the last two digits of the year; longer runs give it padded to
            // four.
            out += len <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'))
                            : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
        } else if (lc == QLatin1Char('h')) {
            out += len >= 2 ? QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0')) : QString::number(t.hour());
        } else if (lc == QLatin1Char('n')) {
            out +=
                len >= 2 ? QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) : QString::number(t.minute());
        } else if (lc == QLatin1Char('s')) {
            out +=
                len >= 2 ? QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0')) : QString::number(t.second());
        } else if (lc == QLatin1Char('z')) {
            out += len >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
        } else if (c == QLatin1Char('/')) {
            // Each '/' or ':' is replaced by the locale's separator, repeated as often as it
            // stands.
            out += QString(dateSeparator(locale)).repeated(len);
        } else if (c == QLatin1Char(':')) {
            out += QString(timeSeparator(locale)).repeated(len);
        } else {
            // Any other run is copied unchanged.
            out += format.mid(i, len);
        }
        // An hour sets afterHour; any other letter clears it, while separators, spaces and quoted
        // text keep it, so the minutes of "hh:mm" are still found.
        if (lc == QLatin1Char('h'))
            afterHour = true;
        else if (lc.isLetter())
            afterHour = false;
        i += len;
    }
    return out;
}

} // namespace kzo
