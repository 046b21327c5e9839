#!/usr/bin/python3
# Writes sql/demo.sql (the demo shop). Run from the repository root: /usr/bin/python3 tools/demo-data/make_demo_sql.py  (Debian packages python3-pil, fonts-dejavu-core)
"""Generator of the demo shop's data.

Everything is deterministic: ids, salts, address ids and pictures come out the
same on every run, so the written file only changes when this script does.
Times are not fixed: demo.sql computes them from the server's clock when it is
loaded, so orders, reservations and season figures are always recent.
"""

import hashlib
import io
import os
import random
from decimal import Decimal

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "sql", "demo.sql")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

PASSWORD = "demo"
NL, BE, WH = 1, 2, 3   # regions: Netherlands, Belgium, the external warehouse


# ---------------------------------------------------------------------------
# SQL text helpers
# ---------------------------------------------------------------------------

class Raw(str):
    """An SQL expression written as it stands (not quoted)."""


def sql_value(v):
    if v is None:
        return "NULL"
    if isinstance(v, Raw):
        return str(v)
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, (int, Decimal)):
        return str(v)
    if isinstance(v, bytes):
        return "0x" + v.hex().upper()
    s = str(v)
    s = (s.replace("\\", "\\\\").replace("'", "\\'")
          .replace("\r", "\\r").replace("\n", "\\n"))
    return "'" + s + "'"


def insert(out, table, cols, rows, per_statement=200):
    if not rows:
        return
    for start in range(0, len(rows), per_statement):
        chunk = rows[start:start + per_statement]
        out.append("INSERT INTO %s (%s) VALUES\n" % (table, ", ".join(cols)))
        out.append(",\n".join("(" + ", ".join(sql_value(v) for v in r) + ")" for r in chunk))
        out.append(";\n")
    out.append("\n")


def ago(days=0, hours=0, minutes=0):
    """Unix seconds of the shop (local wall clock counted as UTC) some time ago."""
    return Raw("@now - %d" % (((days * 24 + hours) * 60 + minutes) * 60))


def ago_dt(days=0, hours=0, minutes=0):
    """The same moment as a DATETIME value."""
    return Raw("@nowdt - INTERVAL %d SECOND" % (((days * 24 + hours) * 60 + minutes) * 60))


def hexid(text, n=32):
    return hashlib.md5(text.encode()).hexdigest()[:n]


def uuid_like(text):
    h = hexid(text)
    return "%s-%s-%s-%s-%s" % (h[0:8], h[8:12], h[12:16], h[16:20], h[20:32])


def ean13(n):
    base = "8712345%05d" % n
    s = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(base))
    return base + str((10 - s % 10) % 10)


def kontakt(first, middle, last):
    if middle.strip():
        return " ".join(p for p in (first.strip(), middle.strip(), last.strip()) if p).strip()
    return (first.strip() + " " + last.strip()).strip()


# ---------------------------------------------------------------------------
# Pictures
# ---------------------------------------------------------------------------

def font(size, bold=True):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def jpeg(img, quality=78):
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=quality, optimize=True)
    return buf.getvalue()


CATEGORY_LOOK = {
    # key: (background, accent, label)
    "BR": ((46, 125, 50), (200, 230, 201), "BROCHURE"),
    "DS": ((21, 101, 192), (187, 222, 251), "DISPLAY"),
    "PO": ((198, 40, 40), (255, 205, 210), "POSTER"),
    "GA": ((239, 108, 0), (255, 224, 178), "GIVEAWAY"),
    "SA": ((106, 27, 154), (225, 190, 231), "SAMPLE"),
}


def product_picture(sku, cat):
    bg, accent, label = CATEGORY_LOOK[cat]
    img = Image.new("RGB", (160, 160), bg)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((14, 14, 146, 118), radius=10, fill=(250, 250, 247))
    # a small pictogram per category
    if cat == "BR":
        d.rectangle((56, 24, 104, 92), outline=bg, width=3)
        for y in range(36, 86, 10):
            d.line((64, y, 96, y), fill=accent, width=3)
    elif cat == "DS":
        d.rectangle((50, 24, 110, 94), outline=bg, width=3)
        for y in (44, 64, 84):
            d.line((50, y, 110, y), fill=bg, width=3)
            d.rectangle((58, y - 12, 70, y - 2), fill=accent)
            d.rectangle((86, y - 10, 100, y - 2), fill=accent)
    elif cat == "PO":
        d.rectangle((46, 22, 114, 96), fill=accent, outline=bg, width=3)
        d.ellipse((62, 34, 98, 70), fill=bg)
        d.line((52, 86, 108, 86), fill=bg, width=3)
    elif cat == "GA":
        d.rectangle((52, 46, 108, 94), fill=accent, outline=bg, width=3)
        d.rectangle((48, 36, 112, 48), fill=bg)
        d.line((80, 36, 80, 94), fill=bg, width=4)
    else:
        d.polygon([(50, 40), (92, 40), (112, 62), (92, 84), (50, 84)], fill=accent, outline=bg)
        d.ellipse((90, 56, 102, 68), fill=(250, 250, 247), outline=bg, width=2)
    f_small = font(10)
    w = d.textlength(label, font=f_small)
    d.text(((160 - w) / 2, 100), label, font=f_small, fill=bg)
    f_sku = font(15)
    w = d.textlength(sku, font=f_sku)
    d.text(((160 - w) / 2, 128), sku, font=f_sku, fill=(255, 255, 255))
    return jpeg(img)


def logo(title, subtitle, colour):
    img = Image.new("RGB", (300, 110), (255, 255, 255))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((4, 4, 296, 106), radius=14, fill=colour)
    f_title = font(44)
    w = d.textlength(title, font=f_title)
    d.text(((300 - w) / 2, 10), title, font=f_title, fill=(255, 255, 255))
    f_sub = font(15, bold=False)
    w = d.textlength(subtitle, font=f_sub)
    d.text(((300 - w) / 2, 72), subtitle, font=f_sub, fill=(255, 255, 255))
    return jpeg(img, quality=85)


# ---------------------------------------------------------------------------
# The shop's data
# ---------------------------------------------------------------------------

REGIONS = [
    # id, name, e-mail, navitrans code, external stock, number
    (NL, "Netherlands", "shop.nl@brolto-demo.example", "BROLTO-NL", 0, 1),
    (BE, "Belgium", "shop.be@brolto-demo.example", "BROLTO-BE", 0, 2),
    (WH, "Venlo Warehouse", "warehouse@qor-logistics.example", "QOR-VENLO", 1, 3),
]

VM_COUNTRIES = [
    ("Netherlands", "NLD", "NL"), ("Belgium", "BEL", "BE"), ("Germany", "DEU", "DE"),
    ("France", "FRA", "FR"), ("United Kingdom", "GBR", "GB"), ("Luxembourg", "LUX", "LU"),
    ("Austria", "AUT", "AT"), ("Denmark", "DNK", "DK"), ("Spain", "ESP", "ES"),
    ("Italy", "ITA", "IT"), ("Poland", "POL", "PL"), ("Sweden", "SWE", "SE"),
    ("Switzerland", "CHE", "CH"), ("Ireland", "IRL", "IE"), ("United States", "USA", "US"),
]

# category key -> (name, description); ids are given per region below
CATEGORIES = {
    "BR": ("Brochures", "Consumer brochures, dealer price lists and leaflets"),
    "DS": ("Displays", "Counter, floor and wall displays for dealers"),
    "PO": ("Posters & Banners", "Posters, stickers, banners and signs"),
    "GA": ("Giveaways", "Promotional items with the Brolto logo"),
    "SA": ("Samples", "Product samples for dealer visits and fairs"),
}
CATEGORY_ROWS = [
    # category_id, region, key or own name, list_order
    (1, NL, "BR", 1), (2, NL, "DS", 2), (3, NL, "PO", 3), (4, NL, "GA", 4), (5, NL, "SA", 5),
    (6, NL, ("New this season", "Campaign items of the current season"), 6),
    (11, BE, "BR", 1), (12, BE, "DS", 2), (13, BE, "PO", 3), (14, BE, "GA", 4), (15, BE, "SA", 5),
    (21, WH, ("Pallet goods", "Stock kept on pallets in the external warehouse"), 1),
    (22, WH, "DS", 2),
]
CATEGORY_OF = {(NL, k): cid for cid, r, k, _ in CATEGORY_ROWS if r == NL and isinstance(k, str)}
CATEGORY_OF.update({(BE, k): cid for cid, r, k, _ in CATEGORY_ROWS if r == BE and isinstance(k, str)})
NEW_THIS_SEASON = 6
WH_PALLET, WH_DISPLAYS = 21, 22

# Products: sku, category, name, short description, price, hs code, format,
# pieces per box, supplier, stock per region (a tuple (stock, 'N') is an
# unpublished row), active
P = []


def product(sku, cat, name, sdesc, price, hs, fmt, per_box, supplier, regions, active=1, language="-"):
    P.append(dict(sku=sku, cat=cat, name=name, sdesc=sdesc, price=Decimal(price), hs=hs,
                  fmt=fmt, per_box=per_box, supplier=supplier, regions=regions,
                  active=active, language=language))


PRINTER, DISPLAYS, PROMO, TOOLS = ("Drukkerij Van Gelder", "Display Factory Tilburg",
                                   "PromoLine B.V.", "Brolto Tools Production")
product("BRO-BR-001", "BR", "Brochure Garden 2025 NL", "Consumer brochure, 48 pages, Dutch", "0.85", "4911.10", "A4", 50, PRINTER, {NL: 2350}, language="NL")
product("BRO-BR-002", "BR", "Brochure Garden 2025 FR", "Consumer brochure, 48 pages, French", "0.85", "4911.10", "A4", 50, PRINTER, {BE: 1840}, language="FR")
product("BRO-BR-003", "BR", "Brochure Garden 2025 EN", "Consumer brochure, 48 pages, English", "0.85", "4911.10", "A4", 50, PRINTER, {NL: 640, BE: 410}, language="EN")
product("BRO-BR-004", "BR", "Price list dealers NL", "Dealer price list 2025, Dutch, A4 stapled", "0.45", "4911.10", "A4", 100, PRINTER, {NL: 980}, language="NL")
product("BRO-BR-005", "BR", "Price list dealers FR", "Dealer price list 2025, French, A4 stapled", "0.45", "4911.10", "A4", 100, PRINTER, {BE: 720}, language="FR")
product("BRO-BR-006", "BR", "Leaflet Lawn care A5", "Folded leaflet on the lawn care range", "0.12", "4911.10", "A5", 250, PRINTER, {NL: 5200, BE: 3100}, language="NL/FR")
product("BRO-BR-007", "BR", "Leaflet Pruning tools A5", "Folded leaflet on pruning shears and saws", "0.12", "4911.10", "A5", 250, PRINTER, {NL: 4300, BE: 2750}, language="NL/FR")
product("BRO-BR-008", "BR", "Catalogue Professional line", "Catalogue for professional dealers, 120 pages", "2.40", "4911.10", "A4", 20, PRINTER, {NL: 315, BE: 190}, language="EN")
product("BRO-BR-009", "BR", "Brochure Garden 2024 NL", "Last year's consumer brochure, Dutch", "0.85", "4911.10", "A4", 50, PRINTER, {NL: 120}, active=0, language="NL")
product("BRO-DS-010", "DS", "Counter display small", "Cardboard counter display for 24 blister packs", "18.50", "4819.10", "40 x 30 x 35 cm", 1, DISPLAYS, {NL: 46, BE: 22, WH: 120})
product("BRO-DS-011", "DS", "Floor display 4 shelves", "Metal floor display with 4 shelves, 180 cm high", "145.00", "9403.20", "60 x 45 x 180 cm", 1, DISPLAYS, {NL: 12, BE: 7, WH: 40})
product("BRO-DS-012", "DS", "Tool wall panel 120 cm", "Perforated wall panel with 30 hooks", "89.00", "9403.20", "120 x 100 cm", 1, DISPLAYS, {NL: 9, BE: (4, "N")})
product("BRO-DS-013", "DS", "Display header card", "Header card for the floor display, printed on both sides", "3.20", "4911.99", "60 x 25 cm", 10, PRINTER, {NL: 180, BE: 95})
product("BRO-DS-014", "DS", "Shelf strip green 100 cm", "PVC shelf edge strip with logo", "1.95", "3926.90", "100 x 4 cm", 25, DISPLAYS, {NL: 640, BE: 380})
product("BRO-DS-015", "DS", "Pallet wrap display", "Printed cardboard wrap for a Euro pallet", "24.50", "4819.10", "120 x 80 x 100 cm", 1, DISPLAYS, {NL: 30, BE: 18, WH: 60})
product("BRO-DS-016", "DS", "Hanging sign double-sided", "Ceiling sign 80 x 40 cm with hooks", "12.75", "4911.99", "80 x 40 cm", 5, PRINTER, {NL: 55, BE: 41})
product("BRO-DS-017", "DS", "Glove dispenser rack", "Wire rack for 36 pairs of gloves", "32.00", "7326.20", "40 x 20 x 90 cm", 1, DISPLAYS, {NL: 14, BE: 10})
product("BRO-PO-020", "PO", "Poster A1 Spring campaign", "Campaign poster spring, A1, 170 g", "2.95", "4911.91", "A1", 25, PRINTER, {NL: 260, BE: 175})
product("BRO-PO-021", "PO", "Poster A1 Summer campaign", "Campaign poster summer, A1, 170 g", "2.95", "4911.91", "A1", 25, PRINTER, {NL: 0, BE: 140})
product("BRO-PO-022", "PO", "Window sticker 60x40", "Static window sticker, removable", "1.60", "4911.91", "60 x 40 cm", 50, PRINTER, {NL: 420, BE: 310})
product("BRO-PO-023", "PO", "Roll-up banner 85x200", "Roll-up banner with carrying bag", "69.00", "9403.20", "85 x 200 cm", 1, DISPLAYS, {NL: 16, BE: 11, WH: 35})
product("BRO-PO-024", "PO", "Flag banner 3 m", "Beach flag 3 m with ground spike", "54.00", "6307.90", "300 cm", 1, PROMO, {NL: 8, BE: 6})
product("BRO-PO-025", "PO", "Floor sticker arrow", "Anti-slip floor sticker, arrow with logo", "4.40", "3919.90", "50 x 30 cm", 10, PRINTER, {NL: 150, BE: 90})
product("BRO-PO-026", "PO", "Poster A2 Lawn mowers", "Poster of the lawn mower range, A2", "1.75", "4911.91", "A2", 25, PRINTER, {NL: (200, "N"), BE: 120})
product("BRO-GA-030", "GA", "Ballpoint pen with logo", "Blue ink, green barrel with white logo", "0.38", "9608.10", "-", 100, PROMO, {NL: 4800, BE: 2600})
product("BRO-GA-031", "GA", "Cap green with logo", "Cotton cap, one size, embroidered logo", "3.90", "6505.00", "one size", 20, PROMO, {NL: 350, BE: 210})
product("BRO-GA-032", "GA", "Seed packet sunflower", "Seed packet with campaign print", "0.55", "1209.91", "9 x 12 cm", 100, PROMO, {NL: 2400, BE: 1500})
product("BRO-GA-033", "GA", "Tote bag cotton", "Natural cotton bag, printed both sides", "2.15", "4202.92", "38 x 42 cm", 50, PROMO, {NL: 900, BE: 520, WH: 3000})
product("BRO-GA-034", "GA", "Key ring tape measure", "Key ring with 1 m tape measure", "1.25", "9017.80", "-", 50, PROMO, {NL: 1100, BE: 640})
product("BRO-GA-035", "GA", "Notebook A5 with logo", "Notebook, 80 sheets, dotted", "2.60", "4820.10", "A5", 20, PROMO, {NL: 480, BE: 300})
product("BRO-GA-036", "GA", "Garden gloves promo", "Knitted gloves with latex grip, size 9", "1.85", "6116.10", "size 9", 12, PROMO, {NL: 760, BE: 450})
product("BRO-GA-037", "GA", "Umbrella 120 cm", "Golf umbrella, green and white", "9.50", "6601.91", "120 cm", 10, PROMO, {NL: 85, BE: 0})
product("BRO-GA-038", "GA", "Coffee mug with logo", "Stoneware mug, 300 ml", "3.30", "6912.00", "300 ml", 36, PROMO, {NL: 240, BE: 180})
product("BRO-SA-040", "SA", "Sample pruning shears", "Bypass pruning shears, 20 mm cut", "12.95", "8201.50", "-", 10, TOOLS, {NL: 60, BE: 35})
product("BRO-SA-041", "SA", "Sample hand trowel", "Stainless hand trowel with ash handle", "6.50", "8201.10", "-", 10, TOOLS, {NL: 75, BE: 48})
product("BRO-SA-042", "SA", "Sample hose connector set", "Four connectors and a tap adapter", "8.95", "3917.40", "1/2 inch", 10, TOOLS, {NL: 52, BE: 30})
product("BRO-SA-043", "SA", "Sample garden gloves size 9", "Leather garden gloves, size 9", "4.95", "4203.29", "size 9", 12, TOOLS, {NL: 120, BE: 80})
product("BRO-SA-044", "SA", "Sample grass seed 250 g", "Sports and play lawn seed, 250 g", "3.75", "1209.23", "250 g", 24, TOOLS, {NL: 140, BE: 95, WH: 400})
product("BRO-SA-045", "SA", "Sample plant labels 50 pcs", "Plastic plant labels with marker", "2.25", "3926.90", "50 pcs", 20, TOOLS, {NL: 200, BE: 130})
product("BRO-SA-046", "SA", "Sample watering nozzle", "Spray nozzle with 7 patterns", "7.45", "8424.20", "-", 10, TOOLS, {NL: 66, BE: 40})

WITHOUT_PICTURE = {"BRO-BR-009"}          # the retired brochure has no picture row
IN_NEW_THIS_SEASON = {"BRO-DS-010", "BRO-DS-011", "BRO-PO-020", "BRO-GA-033"}
SEASON = {
    # (sku, region): (days from today of the season start, ordered)
    ("BRO-DS-010", NL): (-20, 500),
    ("BRO-DS-011", NL): (-20, 200),
    ("BRO-GA-033", NL): (-20, 1000),
    ("BRO-DS-011", BE): (14, 120),
}

# Accounts: id, username, name, e-mail, role, usertype, block, home region,
# more_country, view_country, opties, sender company key
USERS = [
    (62, "shopadmin", "Sanne de Vries", "sanne.devries@qor-logistics.example", "Shop Administrator", "Super Administrator", "0", 0, "0", "0", "0100000000", "QOR"),
    (63, "qormanagement", "Pieter Jansen", "pieter.jansen@qor-logistics.example", "QOR Management", "Super Administrator", "0", 0, "0", "0", "0100000000", "QOR"),
    (64, "qoremployee", "Fatima El Amrani", "fatima.elamrani@qor-logistics.example", "QOR Employee", "Administrator", "0", 0, "0", "0", "0100000000", "QOR"),
    (65, "manager", "Koen Peeters", "koen.peeters@brolto-demo.example", "Manager", "Administrator", "0", -1, "1,2", "0", "0100000000", "BRO_NL"),
    (66, "warehouse", "Joris Verbeek", "joris.verbeek@qor-logistics.example", "Warehouse Admin", "Registered", "0", WH, "0", "0", "0100000000", "QOR"),
    (67, "shopper", "Lotte Bakker", "lotte.bakker@brolto-demo.example", "Shopper", "Registered", "0", NL, "2", "0", "0100000000", "BRO_NL"),
    (68, "limited", "Bram Hendriks", "bram.hendriks@brolto-demo.example", "Limited Shopper", "Registered", "0", NL, "0", "0", None, "BRO_NL"),
    (69, "viewer", "Emma Claes", "emma.claes@brolto-demo.example", "Viewer", "Registered", "0", BE, "0", "1", "0100000000", "BRO_BE"),
    (70, "blocked", "Tom Willems", "tom.willems@brolto-demo.example", "Shopper", "Registered", "1", BE, "0", "0", "0100000000", "BRO_BE"),
]
USER = {u[0]: u for u in USERS}

SENDERS = {
    "QOR": dict(company="QOR Logistics B.V.", address_1="Celsiusweg 20", zip="5928 PR", city="Venlo",
                country="NLD", phone_1="+31 77 850 20 00", fax="+31 77 850 20 01", vat="NL812345678B01"),
    "BRO_NL": dict(company="Brolto Nederland B.V.", address_1="Nijverheidsweg 12", zip="3771 ME", city="Barneveld",
                   country="NLD", phone_1="+31 342 41 22 00", fax="", vat="NL001234567B01"),
    "BRO_BE": dict(company="Brolto Belgium NV", address_1="Kortrijksesteenweg 214", zip="9830", city="Sint-Martens-Latem",
                   country="BEL", phone_1="+32 9 282 11 00", fax="", vat="BE0456789123"),
}


def split_name(full):
    parts = full.split()
    if len(parts) == 3 and parts[1].lower() in ("de", "van", "el"):
        return parts[0], parts[1], parts[2]
    return parts[0], "", " ".join(parts[1:])


# Delivery addresses: key, owner, region, reference, company, title, first,
# middle, last, phone, fax, street, street 2, zip, city, country, e-mail, VAT,
# one-time flag, sender comment, still present (a one-time address is deleted
# after its order)
ADDRESSES = [
    ("a1", 67, NL, "Zeist store", "Tuincentrum De Linde", "Mrs", "Anja", "", "Smit", "+31 30 691 44 10", "", "Lindelaan 4", "", "3701 AB", "Zeist", "NLD", "inkoop@delinde.example", "NL803456712B01", "N", "With kind regards from the Brolto team", True),
    ("a2", 67, NL, "Almere", "Groencentrum Almere", "Mr", "Mark", "de", "Boer", "+31 36 533 80 20", "", "Markerkant 10-2", "", "1316 AB", "Almere", "NLD", "mark@groencentrum-almere.example", "", "N", "", True),
    ("a3", 62, NL, "Schoonhoven", "Bouwmarkt Hofstede", "Mr", "Kees", "", "Hofstede", "+31 182 38 12 12", "+31 182 38 12 13", "Havenstraat 88", "Unit 3", "2871 BD", "Schoonhoven", "NLD", "kees@hofstede.example", "NL009876543B01", "N", "", True),
    ("a4", 68, NL, "Renkum", "Hoveniersbedrijf Van Dam", "Mr", "Ruud", "van", "Dam", "+31 317 31 45 67", "", "Dorpsstraat 17", "", "6871 AC", "Renkum", "NLD", "ruud@vandam-hoveniers.example", "", "N", "", True),
    ("a5", 68, NL, "Fair stand", "Tuinwinkel 't Groene Hart", "Mrs", "Nicole", "", "Verhoeven", "+31 172 61 20 30", "", "Kerkplein 3", "", "2411 AA", "Bodegraven", "NLD", "", "", "Y", "", True),
    ("a6", 67, NL, "Prize winner", "", "Mrs", "Ilse", "van der", "Berg", "+31 6 1234 5678", "", "Beukenlaan 42", "", "5615 PD", "Eindhoven", "NLD", "ilse.vdberg@mail.example", "", "Y", "Congratulations on winning the spring quiz!", True),
    ("a7", 64, NL, "Showroom", "Brolto Showroom Barneveld", "Mr", "Henk", "", "Mulder", "+31 342 41 22 10", "", "Nijverheidsweg 12", "Showroom", "3771 ME", "Barneveld", "NLD", "showroom@brolto-demo.example", "", "N", "", True),
    ("a8", 67, NL, "Open day", "Tuincentrum Zonnehoek", "Mr", "Frank", "", "Kuipers", "+31 40 211 90 90", "", "Zonnehoekweg 1", "", "5652 AA", "Eindhoven", "NLD", "", "", "Y", "", False),
    ("b1", 67, BE, "Liege", "Jardinerie Les Tilleuls", "M.", "Marc", "", "Dubois", "+32 4 223 45 67", "", "Rue de Namur 145", "", "4000", "Liege", "BEL", "achats@lestilleuls.example", "BE0423456789", "N", "", True),
    ("b2", 65, BE, "Gent", "Tuincentrum Vermeulen", "Mevr.", "Sofie", "", "Vermeulen", "+32 9 222 30 40", "", "Brusselsesteenweg 301", "", "9050", "Gent", "BEL", "sofie@vermeulen-tuin.example", "BE0476543210", "N", "", True),
    ("b3", 65, BE, "Brugge", "Doe-het-zelf Maes", "Dhr.", "Pieter", "", "Maes", "+32 50 31 22 11", "+32 50 31 22 12", "Torhoutse Steenweg 610", "", "8200", "Brugge", "BEL", "pieter@maes-dhz.example", "BE0434567890", "N", "", True),
    ("b4", 67, BE, "Wavre one-off", "Garden Center Wavre", "Mme", "Julie", "", "Lambert", "+32 10 24 56 78", "", "Chaussee de Bruxelles 52", "", "1300", "Wavre", "BEL", "", "", "Y", "", True),
    ("b5", 65, BE, "Turnhout", "Hoeve De Kempen", "Dhr.", "Wim", "", "Janssens", "+32 14 41 10 20", "", "Kempenlaan 9", "", "2300", "Turnhout", "BEL", "wim@hoevedekempen.example", "BE0412345678", "N", "", True),
    ("b6", 67, BE, "Raffle winner", "", "Dhr.", "Luc", "", "Claes", "+32 475 12 34 56", "", "Grote Markt 7", "bus 2", "2800", "Mechelen", "BEL", "", "", "Y", "", False),
    ("c1", 66, WH, "Pick-up", "Dealer Pick-up Point Venlo", "Mr", "Ger", "", "Peters", "+31 77 850 20 40", "", "Celsiusweg 20", "Dock 4", "5928 PR", "Venlo", "NLD", "pickup@qor-logistics.example", "", "N", "", True),
    # the external warehouse's own delivery address: region -3
    ("w1", 66, -WH, "External warehouse", "QOR Warehouse Venlo", "", "Receiving", "", "department", "+31 77 850 20 30", "", "Celsiusweg 20", "Gate 2", "5928 PR", "Venlo", "NLD", "warehouse@qor-logistics.example", "NL812345678B01", "N", "", True),
]
ADDRESS = {a[0]: a for a in ADDRESSES}

SHIP_TEXT = "Order shipped from external warehouse\rShipping Information :\r"
ORDERS = [
    # id, region, user, address, status, (days, hours) ago, lines [(sku, qty)],
    # reference, note to warehouse, three delivery lines, card text,
    # sender comment, transport, emailversturen, xmlverstuurd,
    # shipped by the order list (history text of the client) or by the processor
    (24101, NL, 67, "a1", "S", (25, 3), [("BRO-BR-003", 50), ("BRO-PO-020", 5), ("BRO-GA-030", 200)], "PO-2025-0412", "Please deliver at the goods entrance", ("Pallet 1 of 1", "Call 30 min before arrival", ""), "", "With kind regards from the Brolto team", "ups", 0, 1, "processor"),
    (24102, NL, 68, "a4", "S", (20, 6), [("BRO-DS-010", 2), ("BRO-DS-013", 4)], "VD-0088", "", ("", "", ""), "", "", "dpd", 0, 1, "processor"),
    (24103, NL, 67, "a8", "s", (12, 2), [("BRO-BR-006", 300), ("BRO-BR-007", 300), ("BRO-GA-036", 50)], "OPEN-DAY-EHV", "Open day on Saturday, deliver before Friday", ("Open day material", "", ""), "Enjoy the open day!", "", "UPS", 0, 1, "processor"),
    (24104, NL, 62, "a3", "C", (4, 5), [("BRO-DS-011", 1), ("BRO-DS-013", 2), ("BRO-DS-014", 10)], "HOF-250312", "Floor display needs assembly on site", ("Deliver before 10:00", "", ""), "", "", None, 0, 1, None),
    (24105, NL, 67, "a1", "X", (9, 1), [("BRO-PO-024", 2), ("BRO-PO-025", 6)], "PO-2025-0440", "", ("", "", ""), "", "", None, 0, 1, None),
    (24106, NL, 67, "a1", "P", (2, 4), [("BRO-BR-001", 150), ("BRO-GA-032", 300)], "PO-2025-0451", "", ("Pallet 1 of 2", "Pallet 2 of 2", ""), "", "With kind regards from the Brolto team", None, 0, 1, None),
    (24107, NL, 68, "a4", "P", (0, 2), [("BRO-SA-040", 3), ("BRO-SA-041", 3), ("BRO-SA-043", 6)], "", "Samples for the dealer visit next week", ("", "", ""), "", "", None, 1, 0, None),
    (24108, NL, 64, "w1", "S", (3, 7), [("BRO-GA-033", 500), ("BRO-SA-044", 60)], "STOCK-VENLO-07", "Stock transfer to the Venlo warehouse", ("", "", ""), "", "", "", 0, 1, "client"),
    (24109, BE, 65, "b1", "S", (28, 2), [("BRO-BR-002", 400), ("BRO-BR-005", 60), ("BRO-PO-022", 25)], "", "", ("", "", ""), "", "", "bpost", 0, 1, "client"),
    (24110, BE, 67, "b2", "S", (15, 8), [("BRO-BR-003", 80), ("BRO-DS-016", 4), ("BRO-PO-020", 10)], "", "", ("Ring at the side door", "", ""), "Bedankt voor uw bestelling!", "", "ups", 0, 1, "processor"),
    (24111, BE, 65, "b3", "C", (5, 3), [("BRO-DS-017", 2), ("BRO-GA-036", 72), ("BRO-SA-043", 24)], "", "", ("", "", ""), "", "", None, 0, 1, None),
    (24112, BE, 67, "b6", "X", (18, 4), [("BRO-PO-023", 1), ("BRO-PO-024", 1)], "", "Raffle prize", ("", "", ""), "Proficiat!", "", None, 0, 1, None),
    (24113, BE, 65, "b2", "P", (1, 3), [("BRO-GA-030", 500), ("BRO-GA-031", 40)], "", "", ("", "", ""), "", "", None, 0, 1, None),
    (24114, BE, 67, "b1", "P", (0, 3), [("BRO-DS-010", 3), ("BRO-DS-013", 3)], "", "", ("", "", ""), "", "", None, 1, 0, None),
    (24115, BE, 65, "b3", "s", (7, 6), [("BRO-SA-042", 10), ("BRO-SA-046", 10)], "", "", ("", "", ""), "", "", "ups", 0, 1, "processor"),
    (24116, WH, 66, "c1", "S", (10, 5), [("BRO-PO-023", 5), ("BRO-DS-015", 4)], "PU-1043", "Dealer collects at dock 4", ("", "", ""), "", "", "own transport", 0, 1, "processor"),
    (24117, WH, 66, "c1", "P", (1, 6), [("BRO-SA-044", 40)], "PU-1051", "", ("", "", ""), "", "", None, 0, 1, None),
]
TRACKING = {24101: "UPS 1Z4V8W760490541871", 24102: "DPD 05212345678901", 24103: "UPS 1Z4V8W760490612200",
            24108: "QOR own transport, trip 7", 24109: "bpost 323299901234567", 24110: "UPS 1Z4V8W760490733105",
            24115: "UPS 1Z4V8W760490855417", 24116: "Collected by the dealer"}


def build():
    out = []
    w = out.append
    w("-- Demo shop: the data of the demonstration database, loaded after\n")
    w("-- schema.sql and procedures.sql:   mariadb shopdb < sql/demo.sql\n")
    w("-- Written by tools/demo-data/make_demo_sql.py; change that script, not this file.\n")
    w("--\n")
    w("-- Regions: 1 Netherlands, 2 Belgium, 3 Venlo Warehouse (external stock;\n")
    w("-- its delivery address is the address row with country_id -3).\n")
    w("--\n")
    w("-- Accounts, all with the password \"%s\":\n" % PASSWORD)
    for u in USERS:
        regions = {0: "all regions", -1: "regions " + u[8]}.get(u[7], "region %d" % u[7])
        if u[7] > 0 and u[8] != "0":
            regions += ", shops also in " + u[8]
        if u[9] != "0":
            regions += ", views " + u[9]
        w("--   %-14s %-20s %s%s\n" % (u[1], u[4], regions, " (blocked)" if u[6] == "1" else ""))
    w("--\n")
    w("-- Times are computed from the server's clock at load time (Unix seconds of\n")
    w("-- the local wall clock counted as UTC, as the shop stores them).\n\n")
    w("SET NAMES utf8mb4;\n")
    w("SET @nowdt := NOW();\n")
    w("SET @now := TIMESTAMPDIFF(SECOND, '1970-01-01 00:00:00', @nowdt);\n\n")
    tables = ["jos_users", "jos_country", "jos_vm_country", "jos_kzo_parameters", "jos_vm_product",
              "jos_vm_product_price", "jos_vm_category", "jos_vm_product_category_xref", "jos_kzo_pictures",
              "jos_kzo_shoppingcart", "jos_kzo_quicklists", "jos_kzo_quicklists_items", "jos_vm_user_info",
              "jos_vm_orders", "jos_vm_order_item", "jos_vm_order_history", "jos_vm_order_user_info",
              "jos_kzo_reservations", "jos_kzo_ewsnavitrans", "jos_kzo_productrequests"]
    for t in tables:
        w("DELETE FROM %s;\n" % t)
    w("\n")

    # Regions and countries
    w("-- Regions\n")
    insert(out, "jos_country", ["country_id", "country_name", "country_email", "navitrans_region", "external_stock", "country_nummer"],
           [list(r) for r in REGIONS])
    w("-- Countries of postal addresses\n")
    insert(out, "jos_vm_country", ["country_id", "country_name", "country_3_code", "country_2_code"],
           [[i + 1, n, c3, c2] for i, (n, c3, c2) in enumerate(VM_COUNTRIES)])

    # Parameters
    w("-- Settings per region\n")
    brolto_logo = logo("BROLTO", "garden & tools", (46, 125, 50))
    qor_logo = logo("QOR", "logistics", (21, 60, 120))
    common = dict(QOROrderEmail="orders@qor-logistics.example", DirToNavitrans="\\\\qor-nav01\\import",
                  DirFromNavitrans="\\\\qor-nav01\\export", SQLsrvImportURL="http://nav.qor-logistics.example/import",
                  SQLsrvExportURL="http://nav.qor-logistics.example/export")
    params = [
        dict(ID=NL, klantNaam="Brolto Nederland", ExtNo="C10482", IdNr=10482, Logo=brolto_logo,
             CompanyUserEmail="shop.nl@brolto-demo.example", ReportNaam="Brolto Nederland B.V.",
             ReportLine1="Nijverheidsweg 12, 3771 ME Barneveld",
             ReportLine2="Tel. +31 342 41 22 00 - brolto-demo.example",
             ReportLine3="KvK 12345678 - VAT NL001234567B01",
             Vrijveld1="Language", Vrijveld2="Format", Vrijveld3="Pieces per box",
             AdminVeld1="Supplier", AdminVeld2="Purchase order", ToonCustomerRef="J", CategorieEdit="J",
             OrderXmlFileName="BROLTO_NL_ORDER", StockXmlFileName="BROLTO_NL_STOCK", ReservXmlFileName="BROLTO_NL_RES"),
        dict(ID=BE, klantNaam="Brolto Belgium", ExtNo="C10483", IdNr=10483, Logo=brolto_logo,
             CompanyUserEmail="shop.be@brolto-demo.example", ReportNaam="Brolto Belgium NV",
             ReportLine1="Kortrijksesteenweg 214, 9830 Sint-Martens-Latem",
             ReportLine2="Tel. +32 9 282 11 00 - brolto-demo.example",
             ReportLine3="RPR Gent - VAT BE0456789123",
             Vrijveld1="Language", Vrijveld2="Format",
             AdminVeld1="Supplier", ToonCustomerRef="N", CategorieEdit="N",
             OrderXmlFileName="BROLTO_BE_ORDER", StockXmlFileName="BROLTO_BE_STOCK", ReservXmlFileName="BROLTO_BE_RES"),
        dict(ID=WH, klantNaam="QOR Warehouse Venlo", ExtNo="W0001", IdNr=1, Logo=qor_logo,
             CompanyUserEmail="warehouse@qor-logistics.example", ReportNaam="QOR Logistics - Warehouse Venlo",
             ReportLine1="Celsiusweg 20, 5928 PR Venlo",
             ReportLine2="Tel. +31 77 850 20 30",
             ReportLine3="",
             Vrijveld1="Pallet type", Vrijveld2="Format",
             AdminVeld1="Supplier", ToonCustomerRef="J", CategorieEdit="J",
             OrderXmlFileName="QOR_WH_ORDER", StockXmlFileName="QOR_WH_STOCK", ReservXmlFileName="QOR_WH_RES"),
    ]
    pcols = ["ID", "klantNaam", "ExtNo", "IdNr", "Logo", "CompanyUserEmail", "QOROrderEmail", "ReportNaam",
             "ReportLine1", "ReportLine2", "ReportLine3", "Vrijveld1", "Vrijveld2", "Vrijveld3", "Vrijveld4",
             "Vrijveld5", "Vrijveld6", "Vrijveld7", "Vrijveld8", "AdminVeld1", "AdminVeld2", "AdminVeld3",
             "AdminVeld4", "AdminVeld5", "ToonCustomerRef", "CategorieEdit", "DirToNavitrans", "DirFromNavitrans",
             "OrderXmlFileName", "StockXmlFileName", "ReservXmlFileName", "SQLsrvImportURL", "SQLsrvExportURL"]
    for p in params:
        p.update(common)
        insert(out, "jos_kzo_parameters", pcols, [[p.get(c, "" if c.startswith(("Vrijveld", "AdminVeld")) else None) for c in pcols]])

    # Categories
    w("-- Categories per region\n")
    crows = []
    for cid, region, key, order in CATEGORY_ROWS:
        name, desc = CATEGORIES[key] if isinstance(key, str) else key
        crows.append([cid, 1, name, desc, "Y", order, region])
    insert(out, "jos_vm_category", ["category_id", "vendor_id", "category_name", "category_description",
                                    "category_publish", "list_order", "country_id"], crows)

    # Products, prices, category links, pictures
    rng = random.Random(1108)
    prows, price_rows, xrows, pics = [], [], [], []
    product_id = {}
    next_id = 1001
    for n, p in enumerate(P):
        thumb = uuid_like("thumb-" + p["sku"]) + ".jpg"
        full = uuid_like("full-" + p["sku"]) + ".jpg"
        created_days = 120 + rng.randrange(0, 240)
        weight = Decimal(rng.randrange(5, 900)) / 100
        l, wd, h = (Decimal(rng.randrange(10, 1200)) / 10 for _ in range(3))
        location = "%s-%02d-%02d" % ("ABCDE"[n % 5], 1 + n // 5, 1 + rng.randrange(0, 6))
        for region in (NL, BE, WH):
            if region not in p["regions"]:
                continue
            stock = p["regions"][region]
            publish = "Y"
            if isinstance(stock, tuple):
                stock, publish = stock
            pid = next_id
            next_id += 1
            product_id[(p["sku"], region)] = pid
            season = SEASON.get((p["sku"], region))
            prows.append([
                pid, 1, p["sku"], region, p["name"], p["sdesc"],
                p["sdesc"] + ". " + CATEGORIES[p["cat"]][1] + " of the Brolto range.",
                thumb, full, publish, weight, "kg", l, wd, h, "cm", "", stock, 0, "N", 0, 0,
                ago(created_days), ago(rng.randrange(1, 60)), "", "", "piece", Decimal(p["per_box"]),
                p["active"], ean13(n + 1), p["hs"], location, [0, 10, 25, 50][n % 4],
                p["language"], p["fmt"], str(p["per_box"]), None, None, None, None, None,
                p["supplier"], "PO-25-%04d" % (100 + n), None, None, None,
                Raw("CURDATE() + INTERVAL %d DAY" % season[0]) if season else None,
                season[1] if season else None,
            ])
            price_rows.append([pid, p["price"], "EUR", 0, 0, ago(created_days), ago(created_days), 5, 0, 0])
            if region == WH:
                xrows.append([WH_DISPLAYS if p["cat"] == "DS" else WH_PALLET, pid, 1])
            else:
                xrows.append([CATEGORY_OF[(region, p["cat"])], pid, 1])
                if region == NL and p["sku"] in IN_NEW_THIS_SEASON:
                    xrows.append([NEW_THIS_SEASON, pid, None])
        if p["sku"] not in WITHOUT_PICTURE:
            pics.append([p["sku"], product_picture(p["sku"], p["cat"])])

    w("-- Products: one row per SKU and region\n")
    insert(out, "jos_vm_product", [
        "product_id", "vendor_id", "product_sku", "country_id", "product_name", "product_s_desc", "product_desc",
        "product_thumb_image", "product_full_image", "product_publish", "product_weight", "product_weight_uom",
        "product_length", "product_width", "product_height", "product_lwh_uom", "product_url", "product_in_stock",
        "product_available_date", "product_special", "product_discount_id", "ship_code_id", "cdate", "mdate",
        "attribute", "custom_attribute", "product_unit", "product_packaging", "active", "ean", "hs_code",
        "location", "minimum_stock", "vrijveld1", "vrijveld2", "vrijveld3", "vrijveld4", "vrijveld5", "vrijveld6",
        "vrijveld7", "vrijveld8", "adminveld1", "adminveld2", "adminveld3", "adminveld4", "adminveld5",
        "startseason", "ordered"], prows, per_statement=60)
    w("-- Prices: one row per product row\n")
    insert(out, "jos_vm_product_price", ["product_id", "product_price", "product_currency", "product_price_vdate",
                                         "product_price_edate", "cdate", "mdate", "shopper_group_id",
                                         "price_quantity_start", "price_quantity_end"], price_rows)
    w("-- Category links\n")
    insert(out, "jos_vm_product_category_xref", ["category_id", "product_id", "product_list"], xrows)
    w("-- Product pictures (JPEG, 160 x 160)\n")
    insert(out, "jos_kzo_pictures", ["sku", "picture"], pics, per_statement=1)

    # Accounts and their sender addresses
    w("-- Accounts; password \"%s\" stored as md5(password + salt) ':' salt\n" % PASSWORD)
    urows = []
    for (uid, uname, name, email, role, utype, block, home, more, view, opties, _sender) in USERS:
        salt = hexid("salt-" + uname, 16)
        pw = Raw("CONCAT(MD5(CONCAT('%s', '%s')), ':', '%s')" % (PASSWORD, salt, salt))
        urows.append([uid, name, uname, email, pw, utype, block, role, " ",
                      ago_dt(400 - uid * 3), ago_dt((uid * 7) % 20, uid % 9), opties, home, more, view])
    insert(out, "jos_users", ["id", "name", "username", "email", "password", "usertype", "block", "`function`",
                              "params", "registerDate", "lastvisitDate", "opties", "country_id", "more_country",
                              "view_country"], urows)

    acols = ["user_info_id", "user_id", "address_type", "address_type_name", "company", "title", "last_name",
             "first_name", "middle_name", "phone_1", "phone_2", "fax", "address_1", "address_2", "city", "state",
             "country", "zip", "user_email", "extra_field_1", "extra_field_2", "extra_field_3", "extra_field_4",
             "extra_field_5", "cdate", "mdate", "perms", "display", "country_id", "kontakt", "sendercomment"]
    bt = {}
    arows = []
    for (uid, uname, name, email, *_rest) in USERS:
        s = SENDERS[_rest[-1]]
        first, middle, last = split_name(name)
        row = dict(user_info_id=hexid("bt-" + uname), user_id=uid, address_type="BT", address_type_name="-default-",
                   company=s["company"], title="", last_name=last, first_name=first, middle_name=middle,
                   phone_1=s["phone_1"], phone_2="", fax=s["fax"], address_1=s["address_1"], address_2="",
                   city=s["city"], state="", country=s["country"], zip=s["zip"], user_email=email,
                   extra_field_1=s["vat"], extra_field_2="", extra_field_3="", extra_field_4="", extra_field_5="N",
                   cdate=ago(300), mdate=ago(30), perms="shopper", display=0, country_id=0,
                   kontakt=kontakt(first, middle, last), sendercomment="")
        bt[uid] = row
        arows.append([row[c] for c in acols])
    for a in ADDRESSES:
        (key, owner, region, ref, company, title, first, middle, last, phone, fax, street, street2, zipc, city,
         country, email, vat, onetime, sender, present) = a
        if not present:
            continue
        arows.append([hexid("st-" + key), owner, "ST", ref, company, title, last, first, middle, phone, "", fax,
                      street, street2, city, "", country, zipc, email, vat, "", "", "", onetime,
                      ago(200 - len(key) * 7), ago(20), "shopper", 0, region, kontakt(first, middle, last), sender])
    w("-- Address book: every user's sender address ('BT', '-default-') and the\n")
    w("-- delivery addresses ('ST') of the regions; country_id -3 is the address\n")
    w("-- of the external warehouse of region 3\n")
    insert(out, "jos_vm_user_info", acols, arows)

    # Orders
    price_of = {p["sku"]: p["price"] for p in P}
    name_of = {p["sku"]: p["name"] for p in P}
    orows, irows, hrows, ourows = [], [], [], []
    for (oid, region, uid, akey, status, (days, hours), lines, ref, note, deliv, card, sender, transport,
         email_flag, xml_flag, shipped_by) in ORDERS:
        secs = (days * 24 + hours) * 3600
        cdate = Raw("@now - %d" % secs)
        a = ADDRESS[akey]
        aid = hexid("st-" + akey)
        total = Decimal(0)
        for i, (sku, qty) in enumerate(lines):
            pid = product_id[(sku, region)]
            price = price_of[sku]
            total += price * qty
            irows.append([oid, aid, 1, pid, sku, name_of[sku], qty, price, price * qty, "EUR", status,
                          Raw("@now - %d" % (secs - i - 1)), Raw("@now - %d" % (secs - i - 1)), None])
        xmldate = Raw("@nowdt - INTERVAL %d SECOND" % (secs - 600)) if xml_flag else None
        orows.append([oid, uid, 1, hexid("order-%d" % oid), aid, total, total, 0, "a:0:{}", 0, 0, 0, 0, "EUR",
                      status, cdate, Raw("@now - %d" % max(secs - 5400, 0)), "", note, "unknown", region, ref,
                      "\r".join(deliv), card, sender, email_flag, xml_flag, xmldate, transport])
        # status history
        def hist(code, after, notified, text):
            hrows.append([oid, code, Raw("@nowdt - INTERVAL %d SECOND" % max(secs - after, 0)), notified, text])
        hist("P", 0, 0, "Shopping App")
        if status in ("C", "S", "s") and shipped_by != "client":
            hist("C", 3 * 3600, 1, "Order received and confirmed by QOR Logistics")
        if oid == 24104:
            hist("C", 5 * 3600, 0, "Customer asked for delivery before 10:00, planned for Thursday")
        if status == "S" and shipped_by == "client":
            extra = "Extra comment :\rDelivered at the back entrance" if oid == 24109 else ""
            hist("S", 26 * 3600, 2, SHIP_TEXT + TRACKING[oid] + "\r" + extra)
        elif status == "S":
            hist("S", 30 * 3600, 1, "Shipped by QOR Logistics\rTrack & Trace: " + TRACKING[oid])
        elif status == "s":
            hist("s", 30 * 3600, 1, "Shipped by QOR Logistics, shipping e-mail is being sent\rTrack & Trace: " + TRACKING[oid])
        elif status == "X":
            hist("X", 2 * 3600, 2, "Order cancelled by external warehouse")
        # address copies: ship-to (company falls back to the contact name) and bill-to
        (_k, _o, _r, _ref, company, title, first, middle, last, phone, fax, street, street2, zipc, city, country,
         email, vat, _one, _snd, _present) = a
        if company == "":
            company = ((first + " " + middle).strip() + " " + last).strip()
            first = middle = last = ""
        ourows.append([oid, uid, "ST", None, company, title, last, first, middle, phone, None, fax, street, street2,
                       city, country, zipc, email, vat, None, None, None, None])
        b = bt[uid]
        ourows.append([oid, uid, "BT", b["address_type_name"], b["company"], b["title"], b["last_name"],
                       b["first_name"], b["middle_name"], b["phone_1"], " ", b["fax"], b["address_1"],
                       b["address_2"], b["city"], b["country"], b["zip"], USER[uid][3], " ", " ", " ", " ", " "])
    w("-- Orders in every status, with their lines, history and address copies\n")
    insert(out, "jos_vm_orders", [
        "order_id", "user_id", "vendor_id", "order_number", "user_info_id", "order_total", "order_subtotal",
        "order_tax", "order_tax_details", "order_shipping", "order_shipping_tax", "coupon_discount",
        "order_discount", "order_currency", "order_status", "cdate", "mdate", "ship_method_id", "customer_note",
        "ip_address", "country_id", "customerref", "deliveryinstr", "personalmsg", "sendercomment",
        "emailversturen", "xmlverstuurd", "xmldate", "transport"], orows)
    insert(out, "jos_vm_order_item", [
        "order_id", "user_info_id", "vendor_id", "product_id", "order_item_sku", "order_item_name",
        "product_quantity", "product_item_price", "product_final_price", "order_item_currency", "order_status",
        "cdate", "mdate", "product_attribute"], irows)
    insert(out, "jos_vm_order_history", ["order_id", "order_status_code", "date_added", "customer_notified",
                                         "comments"], hrows)
    insert(out, "jos_vm_order_user_info", [
        "order_id", "user_id", "address_type", "address_type_name", "company", "title", "last_name",
        "first_name", "middle_name", "phone_1", "phone_2", "fax", "address_1", "address_2", "city", "country",
        "zip", "user_email", "extra_field_1", "extra_field_2", "extra_field_3", "extra_field_4",
        "extra_field_5"], ourows)

    # Cart and quick lists of the demo shopper
    w("-- Shopping cart and quick lists\n")
    cart = [(67, "BRO-PO-020", 2), (67, "BRO-GA-031", 10)]
    insert(out, "jos_kzo_shoppingcart", ["user_id", "sku", "description", "quantity", "item_price", "line_price"],
           [[u, s, name_of[s], q, price_of[s], price_of[s] * q] for u, s, q in cart])
    insert(out, "jos_kzo_quicklists", ["id", "user_id", "description", "permanent"],
           [[1, 67, "Spring dealer pack", "Y"], [2, 67, "Open day Zeist", "N"], [3, 68, "Samples for visits", "Y"]])
    items = {1: [("BRO-BR-003", 25), ("BRO-PO-020", 2), ("BRO-GA-030", 100), ("BRO-GA-032", 50)],
             2: [("BRO-GA-031", 20), ("BRO-GA-036", 20)],
             3: [("BRO-SA-040", 0), ("BRO-SA-041", 0), ("BRO-SA-043", 0)]}
    insert(out, "jos_kzo_quicklists_items", ["id", "line", "sku", "description", "quantity"],
           [[lid, n + 1, s, name_of[s], q] for lid, lst in items.items() for n, (s, q) in enumerate(lst)])

    # Stock log
    w("-- Stock changes of the reservation editor\n")
    res = [
        # sku, region, change, old, new, (days, hours) ago, still to pass on, total row, user
        ("BRO-GA-030", NL, -500, 5300, 4800, (30, 2), 0, 0, 63),
        ("BRO-GA-030", BE, 500, 2100, 2600, (30, 2), 0, 0, 63),
        ("BRO-DS-011", NL, 30, 2, 32, (40, 1), 0, 0, 63),
        ("BRO-DS-011", 0, 30, 0, 0, (40, 1), 0, 1, 63),
        ("BRO-DS-010", NL, 200, 10, 210, (15, 4), 0, 0, 63),
        ("BRO-DS-010", 0, 200, 0, 0, (15, 4), 0, 1, 63),
        ("BRO-DS-011", NL, 120, 4, 124, (12, 3), 0, 0, 62),
        ("BRO-DS-011", 0, 120, 0, 0, (12, 3), 0, 1, 62),
        ("BRO-GA-033", NL, 250, 650, 900, (8, 5), 0, 0, 62),
        ("BRO-GA-033", 0, 250, 0, 0, (8, 5), 0, 1, 62),
        ("BRO-PO-023", WH, 20, 15, 35, (6, 2), 0, 1, 66),
        ("BRO-DS-010", NL, 100, 150, 250, (5, 1), 0, 0, 63),
        ("BRO-DS-010", 0, 100, 0, 0, (5, 1), 0, 1, 63),
        ("BRO-GA-033", WH, -200, 3200, 3000, (2, 6), 1, 1, 66),
        ("BRO-DS-014", NL, -40, 680, 640, (0, 3), 1, 0, 64),
        ("BRO-DS-014", BE, 40, 340, 380, (0, 3), 1, 0, 64),
    ]
    insert(out, "jos_kzo_reservations", ["product_sku", "country_id", "quantity", "oldstock", "newstock", "`date`",
                                         "xml_versturen", "total_stock_change", "user_id"],
           [[s, r, q, o, nw, ago(d, h), x, t, u] for s, r, q, o, nw, (d, h), x, t, u in res])

    w("-- SKU conversion table and product requests\n")
    insert(out, "jos_kzo_ewsnavitrans", ["product_sku", "navitrans_sku"],
           [[s, "NV%06d" % (410000 + int(s[-3:]))] for s in
            ("BRO-BR-003", "BRO-DS-010", "BRO-DS-011", "BRO-DS-015", "BRO-PO-023", "BRO-GA-033", "BRO-SA-044")])
    insert(out, "jos_kzo_productrequests", ["product_sku", "product_name", "request_user", "request_date",
                                            "request_status"],
           [["BRO-BR-010", "Brochure Garden 2026 NL", "Lotte Bakker", ago_dt(6, 2), "Requested"],
            ["BRO-BR-011", "Brochure Garden 2026 FR", "Koen Peeters", ago_dt(6, 1), "In progress"],
            ["BRO-GA-039", "Water bottle with logo", "Lotte Bakker", ago_dt(21, 4), "Approved"],
            ["BRO-DS-018", "Rotating seed rack", "Koen Peeters", ago_dt(40, 3), "Rejected"]])
    return "".join(out)


if __name__ == "__main__":
    text = build()
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("%s: %d bytes" % (OUT, len(text.encode())))
