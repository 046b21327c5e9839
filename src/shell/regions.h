#pragma once

#include <QList>
#include <QString>

namespace kzo::db {
class Dataset;
}

// The regions of an account and the selected region.
namespace regions {

// One entry of the region selector: a region with its id, or a pseudo
// entry ("All Regions", "Multiple Regions", "All Customers", "Multiple
// Customers"), which stands for no single region.
struct Item
{
    QString name;
    int id = 0;
    bool pseudo = false;
};

struct AccountRegions
{
    QList<Item> items;
    int region = 0;        // the selected region after log-in
    QString countryFilter; // the condition left on the region list; empty: none
};

// The selector's entries after log-in, from the region list `countries`
// (open, unrestricted, in name order), the account's home region and its
// further regions (a NULL list counts as "0"). A home region that names no
// row is shown as "Region <id>".
AccountRegions forAccount(const kzo::db::Dataset &countries, int homeRegion, const QString &moreCountry, bool qorshop);

// The condition forAccount leaves on the region list for a home region
// (none for an account of all regions).
QString homeFilter(int homeRegion);

// "country_id = " + the id right-aligned in at least `width` characters.
QString countryCondition(int id, int width);

bool isPseudo(const QString &name);

// The row of the parameter list `params` (jos_kzo_parameters, standing on
// the selected region's row) that applies to `region`: its current row when
// that is the region's own row, or, with all regions selected (0 or less),
// the row it stands on; -1 when the region has no row.
int parameterRow(const kzo::db::Dataset &params, int region);

// The caption with its tail from "region :" (or "customer :") replaced by
// "region : " + name.
QString captionWithRegion(const QString &caption, const QString &name, bool qorshop);

} // namespace regions
