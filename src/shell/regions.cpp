/*
 * Builds the region selector's entries and the selected region for a logged-in account from the
 * region list, and provides the helpers around them: the country_id condition, the pseudo-name
 * test, the parameter row that applies to a region and the caption carrying the region's name.
 * forAccount depends on the dataset's country_id and country_name columns and walks its rows in
 * dataset order.
 */
#include "shell/regions.h"

#include "db/dataset.h"
#include "db/sqltext.h"

namespace regions {

using kzo::db::Dataset;

QString countryCondition(int id, int width)
{
    return QStringLiteral("country_id = ") + kzo::db::fmtInt(id, width);
}

bool isPseudo(const QString &name)
{
    return name == QLatin1String("All Regions") || name == QLatin1String("Multiple Regions")
        || name == QLatin1String("All Customers") || name == QLatin1String("Multiple Customers");
}

QString homeFilter(int homeRegion)
{
    // Any non-zero id, including -1 for several regions, yields a condition; only 0 leaves the
    // region list unrestricted.
    return homeRegion != 0 ? countryCondition(homeRegion, 4) : QString();
}

AccountRegions forAccount(const Dataset &countries, int homeRegion, const QString &moreCountry, bool qorshop)
{
    AccountRegions r;
    const int idCol = countries.fieldIndex(QStringLiteral("country_id"));
    const int nameCol = countries.fieldIndex(QStringLiteral("country_name"));
    // A NULL list of further regions is treated as "0", which lists no further regions.
    const QString more = moreCountry.isNull() ? QStringLiteral("0") : moreCountry;

    if (homeRegion != 0) {
        // An account of several regions starts with the single pseudo entry "Multiple Regions", id
        // -1, instead of a named region.
        if (homeRegion == -1) {
            r.items.append({QStringLiteral("Multiple Regions"), -1, true});
        } else {
            QString name;
            for (int i = 0; i < countries.recordCount(); ++i)
                if (Dataset::toInt(countries.valueAt(i, idCol)) == homeRegion) {
                    name = Dataset::toText(countries.valueAt(i, nameCol));
                    break;
                }
            if (name.isEmpty())
                name = QStringLiteral("Region %1").arg(homeRegion);
            r.items.append({name, homeRegion, false});
        }
        r.region = homeRegion;
        if (more != QLatin1String("0")) {
            // Wrapping the list in commas makes matching go by whole ids: "3,12" becomes ",3,12,",
            // so id 1 looks for ",1," and does not match inside 12.
            const QString list = QLatin1Char(',') + more + QLatin1Char(',');
            for (int i = 0; i < countries.recordCount(); ++i) {
                const qint64 id = Dataset::toInt(countries.valueAt(i, idCol));
                // The home region is listed first already: each region once.
                if (id != homeRegion && list.contains(QLatin1Char(',') + QString::number(id) + QLatin1Char(',')))
                    r.items.append({Dataset::toText(countries.valueAt(i, nameCol)), int(id), false});
            }
        }
        r.countryFilter = homeFilter(homeRegion);
    } else {
        // With no home region, the pseudo entry for everything comes first, then every row; the
        // country filter stays empty.
        r.items.append({qorshop ? QStringLiteral("All Customers") : QStringLiteral("All Regions"), 0, true});
        for (int i = 0; i < countries.recordCount(); ++i)
            r.items.append({Dataset::toText(countries.valueAt(i, nameCol)),
                            int(Dataset::toInt(countries.valueAt(i, idCol))), false});
        r.region = 0;
    }
    return r;
}

int parameterRow(const Dataset &params, int region)
{
    if (!params.isOpen() || params.recNo() < 0)
        return -1;
    // With all regions (0 or less), the current row applies as it stands; for a single region it
    // applies only if its ID is that region.
    if (region <= 0 || Dataset::toInt(params.value(QStringLiteral("ID"))) == region)
        return params.recNo();
    return -1;
}

QString captionWithRegion(const QString &caption, const QString &name, bool qorshop)
{
    const QString marker = qorshop ? QStringLiteral("customer :") : QStringLiteral("region :");
    // The last marker is used: "Orders region : North" with "South" gives "Orders region : South".
    // Without a marker, the marker and name are appended straight to the whole caption.
    const int at = caption.lastIndexOf(marker);
    const QString head = at >= 0 ? caption.left(at) : caption;
    return head + marker + QLatin1Char(' ') + name;
}

} // namespace regions
