-- Shop database of the ordering and back-office client.
--
-- The web shop's own tables (jos_, jos_vm_) and the client's tables (jos_kzo_).
-- Load it into the selected database:   mariadb shopdb < sql/schema.sql
-- It creates only the tables that are missing and never drops or changes
-- anything: loaded by mistake into a real shop, it leaves the shop as it was.
-- The shop's own database may differ from this file (MyISAM tables, utf8mb3
-- columns, stricter NULL rules, fewer keys): the client relies on none of
-- what only this file gives. scripts/shop-schema writes such a variant.
--
-- Conventions used throughout:
--  * A region is a row of jos_country; most tables carry its id in country_id.
--  * cdate, mdate and date columns hold whole Unix seconds of the local wall
--    clock counted as if it were UTC (no time-zone shift).
--  * Flags of the shop are one-letter texts: 'Y'/'N' (published, permanent,
--    one-time), 'J'/'N' in the parameter table; address types 'BT' (bill-to,
--    the user's own sender address) and 'ST' (ship-to, a delivery address).
--  * Prices and totals are DECIMAL(15,5) so that they are read back exactly.
--  * No foreign keys: the client writes related rows one after another and
--    some of them are allowed to outlive their parent (price rows and category
--    links of a removed product row, for instance).
--  * The client creates the temporary table userselection on its own
--    connection; it is not part of this file.

SET NAMES utf8mb4;

-- The database itself is made by whoever loads this file (with the character
-- set its tables and the client's temporary table share, e.g.
-- CREATE DATABASE shopdb CHARACTER SET utf8mb4).

-- ---------------------------------------------------------------------------
-- Accounts
-- ---------------------------------------------------------------------------

-- The shop's user accounts. The log-in looks an account up by username and
-- compares the stored name exactly (letter case counts).
CREATE TABLE IF NOT EXISTS jos_users (
  id             INT NOT NULL AUTO_INCREMENT,         -- user id; user_id in the other tables
  name           VARCHAR(255) NOT NULL DEFAULT '',     -- full name
  username       VARCHAR(150) NOT NULL DEFAULT '',     -- log-in name
  email          VARCHAR(100) NOT NULL DEFAULT '',     -- bill-to e-mail of orders, recipient of report mails
  password       VARCHAR(100) NOT NULL DEFAULT '',     -- md5(password + salt) in lower-case hex, ':', salt (16 hex); empty: no password yet
  usertype       VARCHAR(25)  NOT NULL DEFAULT 'Registered', -- shop group: Registered, Administrator, Super Administrator (Viewer blocks exports)
  block          VARCHAR(1)   NOT NULL DEFAULT '0',    -- '1' blocked, '0' active
  `function`     VARCHAR(50)  NOT NULL DEFAULT 'Shopper', -- role: Shopper, Limited Shopper, Viewer, Warehouse Admin, Manager,
                                                        --       Shop Administrator, QOR Employee, QOR Management
  params         TEXT NULL,                             -- the shop's parameter text (' ' for new accounts)
  registerDate   DATETIME NULL DEFAULT NULL,            -- account created
  lastvisitDate  DATETIME NULL DEFAULT NULL,            -- last visit of the web shop
  opties         VARCHAR(10) NULL DEFAULT NULL,         -- ten '0'/'1' option flags; NULL until the first log-in writes '0100000000'
  country_id     INT NOT NULL DEFAULT 0,                -- home region: 0 all regions, -1 several regions, >0 one region
  more_country   VARCHAR(255) NULL DEFAULT '0',         -- comma list of further regions to shop in; '0' none
  view_country   VARCHAR(255) NULL DEFAULT '0',         -- comma list of further regions to view only; '0' none
  PRIMARY KEY (id),
  KEY idx_users_username (username),
  KEY idx_users_name (name(50)),
  KEY idx_users_email (email)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Regions and countries
-- ---------------------------------------------------------------------------

-- Regions of the shop (customers in the operator's multi-customer shop).
CREATE TABLE IF NOT EXISTS jos_country (
  country_id       INT NOT NULL AUTO_INCREMENT,        -- region id
  country_name     VARCHAR(20)  NOT NULL DEFAULT '',    -- region name shown in every region list
  country_email    VARCHAR(250) NOT NULL DEFAULT '',    -- region e-mail address
  navitrans_region VARCHAR(50)  NOT NULL DEFAULT '',    -- region code in the Navitrans logistics system
  external_stock   BIGINT NOT NULL DEFAULT 0,           -- 1: the region's stock lies in an external warehouse
  country_nummer   INT NOT NULL DEFAULT 0,              -- region number, sort order of the users screen
  PRIMARY KEY (country_id),
  KEY idx_country_name (country_name),
  KEY idx_country_external (external_stock)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Countries of postal addresses (read only for the client).
CREATE TABLE IF NOT EXISTS jos_vm_country (
  country_id     INT NOT NULL AUTO_INCREMENT,
  zone_id        INT NOT NULL DEFAULT 1,
  country_name   VARCHAR(64) NOT NULL DEFAULT '',
  country_3_code CHAR(3) NOT NULL DEFAULT '',            -- ISO code stored in the addresses' country column
  country_2_code CHAR(2) NOT NULL DEFAULT '',
  PRIMARY KEY (country_id),
  UNIQUE KEY idx_vm_country_3_code (country_3_code),
  KEY idx_vm_country_name (country_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Settings per region or customer; ID is the region's country_id.
CREATE TABLE IF NOT EXISTS jos_kzo_parameters (
  ID                INT NOT NULL,                       -- = jos_country.country_id
  klantNaam         VARCHAR(32)  NULL DEFAULT NULL,     -- customer name
  ExtNo             VARCHAR(32)  NULL DEFAULT NULL,     -- customer number in Navitrans
  IdNr              DOUBLE       NULL DEFAULT NULL,     -- id number
  Logo              LONGBLOB     NULL,                  -- logo (JPEG) on the order documents
  CompanyUserEmail  VARCHAR(100) NULL DEFAULT NULL,
  QOROrderEmail     VARCHAR(100) NULL DEFAULT NULL,     -- operator's address: copies, sender of report mails
  ReportNaam        VARCHAR(50)  NULL DEFAULT NULL,     -- name above the order documents
  ReportLine1       VARCHAR(50)  NULL DEFAULT NULL,     -- extra lines of the order documents
  ReportLine2       VARCHAR(50)  NULL DEFAULT NULL,
  ReportLine3       VARCHAR(50)  NULL DEFAULT NULL,
  Vrijveld1         VARCHAR(30)  NULL DEFAULT NULL,     -- captions of the product free fields; empty hides the field
  Vrijveld2         VARCHAR(30)  NULL DEFAULT NULL,
  Vrijveld3         VARCHAR(30)  NULL DEFAULT NULL,
  Vrijveld4         VARCHAR(30)  NULL DEFAULT NULL,
  Vrijveld5         VARCHAR(30)  NULL DEFAULT NULL,
  Vrijveld6         VARCHAR(30)  NULL DEFAULT NULL,
  Vrijveld7         VARCHAR(30)  NULL DEFAULT NULL,
  Vrijveld8         VARCHAR(30)  NULL DEFAULT NULL,
  AdminVeld1        VARCHAR(30)  NULL DEFAULT NULL,     -- captions of the product admin fields
  AdminVeld2        VARCHAR(30)  NULL DEFAULT NULL,
  AdminVeld3        VARCHAR(30)  NULL DEFAULT NULL,
  AdminVeld4        VARCHAR(30)  NULL DEFAULT NULL,
  AdminVeld5        VARCHAR(30)  NULL DEFAULT NULL,
  ToonCustomerRef   VARCHAR(1)   NULL DEFAULT 'N',      -- 'J' customer reference shown in checkout and order list
  CategorieEdit     VARCHAR(1)   NULL DEFAULT 'J',      -- 'N' categories assigned only with All Regions selected
  -- bitmaps of the main window's buttons, normal and hot
  OrderButtonPicture      MEDIUMBLOB NULL,
  ProductsButtonPicture   MEDIUMBLOB NULL,
  ShopButtonPicture       MEDIUMBLOB NULL,
  OrdersButtonPicture     MEDIUMBLOB NULL,
  ExitButtonPicture       MEDIUMBLOB NULL,
  HelpButtonPicture       MEDIUMBLOB NULL,
  OptionsButtonPicture    MEDIUMBLOB NULL,
  PrinterButtonPicture    MEDIUMBLOB NULL,
  QuickListButtonPicture  MEDIUMBLOB NULL,
  AddressButtonPicture    MEDIUMBLOB NULL,
  CategoriesButtonPicture MEDIUMBLOB NULL,
  UserButtonPicture       MEDIUMBLOB NULL,
  HotProductsButton       MEDIUMBLOB NULL,
  HotShopButton           MEDIUMBLOB NULL,
  HotOrdersButton         MEDIUMBLOB NULL,
  HotExitButton           MEDIUMBLOB NULL,
  HotHelpButton           MEDIUMBLOB NULL,
  HotOptionsButton        MEDIUMBLOB NULL,
  HotPrinterButton        MEDIUMBLOB NULL,
  HotQuickListButton      MEDIUMBLOB NULL,
  HotAddressButton        MEDIUMBLOB NULL,
  HotCategoriesButton     MEDIUMBLOB NULL,
  HotUserButton           MEDIUMBLOB NULL,
  -- settings of the order processor (not used by the client)
  DirToNavitrans    VARCHAR(64)  NULL DEFAULT NULL,
  DirFromNavitrans  VARCHAR(64)  NULL DEFAULT NULL,
  OrderXmlFileName  VARCHAR(32)  NULL DEFAULT NULL,
  StockXmlFileName  VARCHAR(32)  NULL DEFAULT NULL,
  ReservXmlFileName VARCHAR(32)  NULL DEFAULT NULL,
  SQLsrvImportURL   VARCHAR(64)  NULL DEFAULT NULL,
  SQLsrvExportURL   VARCHAR(64)  NULL DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Products
-- ---------------------------------------------------------------------------

-- One row per SKU and region. The SKU text is the same in every region of a
-- product; card fields and price are kept equal in all of them.
CREATE TABLE IF NOT EXISTS jos_vm_product (
  product_id             INT NOT NULL AUTO_INCREMENT,  -- product row id
  vendor_id              INT NOT NULL DEFAULT 1,
  product_parent_id      INT NOT NULL DEFAULT 0,
  product_sku            VARCHAR(64) NOT NULL DEFAULT '', -- the SKU
  country_id             INT NOT NULL DEFAULT 0,        -- region of the row
  product_name           VARCHAR(64) NOT NULL DEFAULT '',
  product_s_desc         VARCHAR(255) NULL DEFAULT NULL, -- short description
  product_desc           TEXT NULL,                     -- long description
  product_thumb_image    VARCHAR(255) NULL DEFAULT NULL, -- picture file names (UUID + '.jpg')
  product_full_image     VARCHAR(255) NULL DEFAULT NULL,
  product_publish        CHAR(1) NOT NULL DEFAULT 'N',  -- 'Y' published in the region, 'N' hidden
  product_weight         DECIMAL(10,4) NULL DEFAULT 0,
  product_weight_uom     VARCHAR(32) NULL DEFAULT '',   -- e.g. kg, pounds
  product_length         DECIMAL(10,4) NULL DEFAULT 0,
  product_width          DECIMAL(10,4) NULL DEFAULT 0,
  product_height         DECIMAL(10,4) NULL DEFAULT 0,
  product_lwh_uom        VARCHAR(32) NULL DEFAULT '',   -- e.g. cm, inches
  product_url            VARCHAR(255) NULL DEFAULT '',
  product_in_stock       INT NOT NULL DEFAULT 0,        -- stock in the region
  product_available_date INT NULL DEFAULT 0,
  product_special        CHAR(1) NULL DEFAULT 'N',
  product_discount_id    INT NULL DEFAULT 0,
  ship_code_id           INT NULL DEFAULT 0,
  cdate                  INT NULL DEFAULT NULL,         -- created
  mdate                  INT NULL DEFAULT NULL,         -- changed
  attribute              TEXT NULL,
  custom_attribute       TEXT NULL,
  product_unit           VARCHAR(32) NULL DEFAULT '',   -- sales unit: piece, box, ...
  product_packaging      DECIMAL(10,4) NULL DEFAULT 0,  -- packaging quantity
  active                 TINYINT(1) NOT NULL DEFAULT 1, -- 0: no longer used in any region
  ean                    VARCHAR(64) NULL DEFAULT '',   -- bar code
  hs_code                VARCHAR(32) NULL DEFAULT '',   -- customs tariff code
  location               VARCHAR(64) NULL DEFAULT '-',  -- warehouse location
  minimum_stock          INT NULL DEFAULT 0,
  vrijveld1              VARCHAR(255) NULL DEFAULT NULL, -- free fields, captioned per region by jos_kzo_parameters
  vrijveld2              VARCHAR(255) NULL DEFAULT NULL,
  vrijveld3              VARCHAR(255) NULL DEFAULT NULL,
  vrijveld4              VARCHAR(255) NULL DEFAULT NULL,
  vrijveld5              VARCHAR(255) NULL DEFAULT NULL,
  vrijveld6              VARCHAR(255) NULL DEFAULT NULL,
  vrijveld7              VARCHAR(255) NULL DEFAULT NULL,
  vrijveld8              VARCHAR(255) NULL DEFAULT NULL,
  adminveld1             VARCHAR(255) NULL DEFAULT NULL, -- admin fields, captioned the same way
  adminveld2             VARCHAR(255) NULL DEFAULT NULL,
  adminveld3             VARCHAR(255) NULL DEFAULT NULL,
  adminveld4             VARCHAR(255) NULL DEFAULT NULL,
  adminveld5             VARCHAR(255) NULL DEFAULT NULL,
  startseason            DATE NULL DEFAULT NULL,        -- season start in the region (UpdateProductSeasonOrdered)
  ordered                INT NULL DEFAULT NULL,         -- quantity ordered for the season
  PRIMARY KEY (product_id),
  KEY idx_product_sku_country (product_sku, country_id),
  KEY idx_product_country_publish (country_id, product_publish, active),
  KEY idx_product_active_sku (active, product_sku),
  KEY idx_product_name (product_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Prices of product rows. Normally one row per product row; nothing stops a
-- second one, and a product row may lack one until "Repair prices" adds it.
CREATE TABLE IF NOT EXISTS jos_vm_product_price (
  product_price_id     INT NOT NULL AUTO_INCREMENT,
  product_id           INT NOT NULL DEFAULT 0,          -- jos_vm_product.product_id
  product_price        DECIMAL(15,5) NOT NULL DEFAULT 0, -- unit price
  product_currency     VARCHAR(16) NULL DEFAULT 'EUR',
  product_price_vdate  INT NULL DEFAULT 0,              -- valid from / until (0: always)
  product_price_edate  INT NULL DEFAULT 0,
  cdate                INT NULL DEFAULT NULL,
  mdate                INT NULL DEFAULT NULL,
  shopper_group_id     INT NULL DEFAULT 5,
  price_quantity_start INT NULL DEFAULT 0,
  price_quantity_end   INT NULL DEFAULT 0,
  PRIMARY KEY (product_price_id),
  KEY idx_product_price_product (product_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Categories per region; list_order is the order within the region.
CREATE TABLE IF NOT EXISTS jos_vm_category (
  category_id          INT NOT NULL AUTO_INCREMENT,
  vendor_id            INT NOT NULL DEFAULT 1,
  category_name        VARCHAR(128) NOT NULL DEFAULT '',
  category_description TEXT NULL,
  category_publish     CHAR(1) NOT NULL DEFAULT 'Y',
  list_order           INT NOT NULL DEFAULT 0,
  country_id           INT NOT NULL DEFAULT 0,          -- region of the category
  PRIMARY KEY (category_id),
  KEY idx_category_country_order (country_id, list_order),
  KEY idx_category_name (category_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Links of product rows to categories (a product row may be in several).
CREATE TABLE IF NOT EXISTS jos_vm_product_category_xref (
  category_id  INT NOT NULL DEFAULT 0,
  product_id   INT NOT NULL DEFAULT 0,
  product_list INT NULL DEFAULT NULL,                   -- 1 for links made at product creation
  PRIMARY KEY (product_id, category_id),
  KEY idx_xref_category (category_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One picture per SKU, shared by the SKU's rows in every region.
CREATE TABLE IF NOT EXISTS jos_kzo_pictures (
  sku     VARCHAR(64) NOT NULL DEFAULT '',
  picture MEDIUMBLOB NULL,                              -- JPEG
  PRIMARY KEY (sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Cart and quick lists
-- ---------------------------------------------------------------------------

-- The persistent shopping cart: one line per user and SKU.
CREATE TABLE IF NOT EXISTS jos_kzo_shoppingcart (
  user_id     INT NOT NULL DEFAULT 0,                   -- jos_users.id
  sku         VARCHAR(64) NOT NULL DEFAULT '',
  description VARCHAR(64) NULL DEFAULT '',              -- product name when carted
  quantity    INT NOT NULL DEFAULT 1,                   -- at least 1
  item_price  DECIMAL(15,5) NOT NULL DEFAULT 0,         -- unit price when carted
  line_price  DECIMAL(15,5) NOT NULL DEFAULT 0,         -- quantity x item_price
  PRIMARY KEY (user_id, sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Saved selections of a user.
CREATE TABLE IF NOT EXISTS jos_kzo_quicklists (
  id          INT NOT NULL AUTO_INCREMENT,
  user_id     INT NOT NULL DEFAULT 0,
  description VARCHAR(100) NOT NULL DEFAULT '',         -- unique per user when made
  permanent   CHAR(1) NOT NULL DEFAULT 'Y',             -- 'Y' kept, 'N' deleted after its first use
  PRIMARY KEY (id),
  KEY idx_quicklists_user (user_id, description)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Lines of a quick list.
CREATE TABLE IF NOT EXISTS jos_kzo_quicklists_items (
  id          INT NOT NULL DEFAULT 0,                   -- jos_kzo_quicklists.id
  line        INT NOT NULL DEFAULT 1,                   -- 1 upwards, in cart order
  sku         VARCHAR(64) NOT NULL DEFAULT '',
  description VARCHAR(64) NULL DEFAULT '',
  quantity    INT NOT NULL DEFAULT 0,                   -- 0 when saved without quantities
  PRIMARY KEY (id, line),
  KEY idx_quicklists_items_sku (sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Addresses
-- ---------------------------------------------------------------------------

-- The address book: each user's sender address ('BT') and the delivery
-- addresses ('ST') of every region. A negative country_id marks the delivery
-- address of the external warehouse of region -country_id.
CREATE TABLE IF NOT EXISTS jos_vm_user_info (
  user_info_id      VARCHAR(32) NOT NULL,               -- UUID without dashes
  user_id           INT NOT NULL DEFAULT 0,             -- owner
  address_type      CHAR(2) NOT NULL DEFAULT 'ST',      -- 'BT' sender address, 'ST' delivery address
  address_type_name VARCHAR(32) NULL DEFAULT '',        -- the address's reference; '-default-' for a sender address
  company           VARCHAR(64) NULL DEFAULT '',
  title             VARCHAR(32) NULL DEFAULT '',
  last_name         VARCHAR(32) NULL DEFAULT '',
  first_name        VARCHAR(32) NULL DEFAULT '',
  middle_name       VARCHAR(32) NULL DEFAULT '',        -- prefixes such as 'van', 'van der'
  phone_1           VARCHAR(32) NULL DEFAULT '',
  phone_2           VARCHAR(32) NULL DEFAULT '',
  fax               VARCHAR(32) NULL DEFAULT '',
  address_1         VARCHAR(64) NULL DEFAULT '',
  address_2         VARCHAR(64) NULL DEFAULT '',
  city              VARCHAR(32) NULL DEFAULT '',
  state             VARCHAR(32) NULL DEFAULT '',
  country           VARCHAR(32) NULL DEFAULT '',        -- jos_vm_country.country_3_code
  zip               VARCHAR(32) NULL DEFAULT '',
  user_email        VARCHAR(255) NULL DEFAULT '',
  extra_field_1     VARCHAR(255) NULL DEFAULT '',       -- VAT number
  extra_field_2     VARCHAR(255) NULL DEFAULT '',
  extra_field_3     VARCHAR(255) NULL DEFAULT '',
  extra_field_4     VARCHAR(1)   NULL DEFAULT '',
  extra_field_5     VARCHAR(1)   NULL DEFAULT 'N',      -- 'N' kept for reuse, 'Y' one-time address
  cdate             INT NULL DEFAULT NULL,
  mdate             INT NULL DEFAULT NULL,
  perms             VARCHAR(40) NULL DEFAULT 'shopper',
  display           TINYINT NULL DEFAULT 0,
  country_id        INT NOT NULL DEFAULT 0,             -- region; negative: external-warehouse address
  kontakt           VARCHAR(60) NULL DEFAULT '',        -- contact display name built from the names
  sendercomment     VARCHAR(200) NULL DEFAULT '',       -- default sender comment offered at checkout
  PRIMARY KEY (user_info_id),
  KEY idx_user_info_user (user_id, address_type),
  KEY idx_user_info_country (country_id, company)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Orders
-- ---------------------------------------------------------------------------

-- Order headers. The checkout inserts the row with user_id only, then fills
-- it; the order processor picks up rows with emailversturen = 1.
CREATE TABLE IF NOT EXISTS jos_vm_orders (
  order_id           INT NOT NULL AUTO_INCREMENT,       -- order number shown to users
  user_id            INT NOT NULL DEFAULT 0,            -- ordering user
  vendor_id          INT NOT NULL DEFAULT 0,
  order_number       VARCHAR(32) NULL DEFAULT NULL,     -- UUID without dashes
  user_info_id       VARCHAR(32) NULL DEFAULT NULL,     -- delivery address
  order_total        DECIMAL(15,5) NOT NULL DEFAULT 0,  -- sum of price x quantity of the lines
  order_subtotal     DECIMAL(15,5) NULL DEFAULT NULL,
  order_tax          DECIMAL(15,5) NULL DEFAULT NULL,
  order_tax_details  TEXT NULL,
  order_shipping     DECIMAL(15,5) NULL DEFAULT NULL,
  order_shipping_tax DECIMAL(15,5) NULL DEFAULT NULL,
  coupon_discount    DECIMAL(15,5) NOT NULL DEFAULT 0,
  order_discount     DECIMAL(15,5) NOT NULL DEFAULT 0,
  order_currency     VARCHAR(16) NULL DEFAULT NULL,
  order_status       CHAR(1) NOT NULL DEFAULT 'P',      -- P pending, C confirmed, S shipped, s shipped (e-mail under way), X cancelled
  cdate              INT NULL DEFAULT NULL,             -- placed
  mdate              INT NULL DEFAULT NULL,
  ship_method_id     VARCHAR(255) NULL DEFAULT NULL,
  customer_note      TEXT NULL,                         -- comment to the warehouse
  ip_address         VARCHAR(15) NOT NULL DEFAULT '',
  country_id         INT NOT NULL DEFAULT 0,            -- region of the order
  customerref        VARCHAR(250) NULL DEFAULT '',      -- customer reference; unique within the region when given
  deliveryinstr      VARCHAR(250) NULL DEFAULT '',      -- three delivery lines joined by carriage returns
  personalmsg        VARCHAR(250) NULL DEFAULT '',      -- compliments card
  sendercomment      VARCHAR(250) NULL DEFAULT '',      -- comment of the sender to the end customer
  emailversturen     TINYINT(1) NOT NULL DEFAULT 0,     -- 1: not yet taken over by the order processor
  xmlverstuurd       TINYINT(1) NOT NULL DEFAULT 0,     -- sent on by the order processor
  xmldate            DATETIME NULL DEFAULT NULL,        -- when it was sent on
  transport          VARCHAR(32) NULL DEFAULT NULL,     -- carrier of a shipped order
  PRIMARY KEY (order_id),
  KEY idx_orders_country_status (country_id, order_status),
  KEY idx_orders_country_ref (country_id, customerref),
  KEY idx_orders_user (user_id),
  KEY idx_orders_cdate (cdate),
  KEY idx_orders_handover (emailversturen, xmlverstuurd)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Order lines, priced at the product's price when the order was placed.
CREATE TABLE IF NOT EXISTS jos_vm_order_item (
  order_item_id       INT NOT NULL AUTO_INCREMENT,
  order_id            INT NOT NULL DEFAULT 0,
  user_info_id        VARCHAR(32) NULL DEFAULT NULL,    -- delivery address
  vendor_id           INT NOT NULL DEFAULT 0,
  product_id          INT NULL DEFAULT NULL,            -- product row in the order's region
  order_item_sku      VARCHAR(64) NOT NULL DEFAULT '',
  order_item_name     VARCHAR(64) NOT NULL DEFAULT '',
  product_quantity    INT NOT NULL DEFAULT 0,
  product_item_price  DECIMAL(15,5) NULL DEFAULT NULL,  -- unit price
  product_final_price DECIMAL(15,5) NULL DEFAULT NULL,  -- unit price x quantity
  order_item_currency VARCHAR(16) NULL DEFAULT NULL,
  order_status        CHAR(1) NOT NULL DEFAULT 'P',     -- the order's status letters
  cdate               INT NULL DEFAULT NULL,
  mdate               INT NULL DEFAULT NULL,
  product_attribute   TEXT NULL,
  PRIMARY KEY (order_item_id),
  KEY idx_order_item_order (order_id),
  KEY idx_order_item_sku_cdate (order_item_sku, cdate),
  KEY idx_order_item_status_cdate (order_status, cdate),
  KEY idx_order_item_product (product_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Status history of orders, one row per event.
CREATE TABLE IF NOT EXISTS jos_vm_order_history (
  order_status_history_id INT NOT NULL AUTO_INCREMENT,
  order_id                INT NOT NULL DEFAULT 0,
  order_status_code       CHAR(1) NOT NULL DEFAULT '',  -- status letter of the event
  date_added              DATETIME NULL DEFAULT NULL,
  customer_notified       INT NULL DEFAULT 0,           -- 0 checkout and typed comments, 2 shipping and cancelling
  comments                TEXT NULL,
  PRIMARY KEY (order_status_history_id),
  KEY idx_order_history_order (order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Copies of the addresses of an order: 'ST' the delivery address, 'BT' the
-- ordering user's sender address. Columns the copy does not fill stay NULL.
CREATE TABLE IF NOT EXISTS jos_vm_order_user_info (
  order_info_id       INT NOT NULL AUTO_INCREMENT,
  order_id            INT NOT NULL DEFAULT 0,
  user_id             INT NOT NULL DEFAULT 0,
  address_type        CHAR(2) NULL DEFAULT NULL,
  address_type_name   VARCHAR(32)  NULL DEFAULT NULL,
  company             VARCHAR(64)  NULL DEFAULT NULL,
  title               VARCHAR(32)  NULL DEFAULT NULL,
  last_name           VARCHAR(32)  NULL DEFAULT NULL,
  first_name          VARCHAR(32)  NULL DEFAULT NULL,
  middle_name         VARCHAR(32)  NULL DEFAULT NULL,
  phone_1             VARCHAR(32)  NULL DEFAULT NULL,
  phone_2             VARCHAR(32)  NULL DEFAULT NULL,
  fax                 VARCHAR(32)  NULL DEFAULT NULL,
  address_1           VARCHAR(64)  NULL DEFAULT NULL,
  address_2           VARCHAR(64)  NULL DEFAULT NULL,
  city                VARCHAR(32)  NULL DEFAULT NULL,
  state               VARCHAR(32)  NULL DEFAULT NULL,
  country             VARCHAR(32)  NULL DEFAULT NULL,
  zip                 VARCHAR(32)  NULL DEFAULT NULL,
  user_email          VARCHAR(255) NULL DEFAULT NULL,
  extra_field_1       VARCHAR(255) NULL DEFAULT NULL,
  extra_field_2       VARCHAR(255) NULL DEFAULT NULL,
  extra_field_3       VARCHAR(255) NULL DEFAULT NULL,
  extra_field_4       VARCHAR(1)   NULL DEFAULT NULL,
  extra_field_5       VARCHAR(1)   NULL DEFAULT NULL,
  bank_account_nr     VARCHAR(32)  NULL DEFAULT NULL,
  bank_name           VARCHAR(32)  NULL DEFAULT NULL,
  bank_sort_code      VARCHAR(16)  NULL DEFAULT NULL,
  bank_iban           VARCHAR(64)  NULL DEFAULT NULL,
  bank_account_holder VARCHAR(48)  NULL DEFAULT NULL,
  bank_account_type   VARCHAR(32)  NULL DEFAULT NULL,
  PRIMARY KEY (order_info_id),
  KEY idx_order_user_info_order (order_id, address_type)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Stock log, SKU conversion, product requests
-- ---------------------------------------------------------------------------

-- Log of stock changes made in the reservation editor; the order processor
-- passes rows with xml_versturen = 1 on to the logistics system.
CREATE TABLE IF NOT EXISTS jos_kzo_reservations (
  id                 INT NOT NULL AUTO_INCREMENT,
  product_sku        VARCHAR(64) NOT NULL DEFAULT '',
  country_id         INT NOT NULL DEFAULT 0,            -- region; 0 on the total-change row
  quantity           INT NOT NULL DEFAULT 0,            -- the change (negative: stock taken away)
  oldstock           INT NOT NULL DEFAULT 0,
  newstock           INT NOT NULL DEFAULT 0,
  `date`             INT NOT NULL DEFAULT 0,            -- when
  xml_versturen      TINYINT(1) NOT NULL DEFAULT 1,     -- 1: still to be passed on
  total_stock_change TINYINT(1) NOT NULL DEFAULT 0,     -- 0 a region's own change, 1 total-change and external-stock rows
  user_id            INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_reservations_sku (product_sku, country_id, `date`),
  KEY idx_reservations_pending (xml_versturen)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Shop SKU -> SKU of the same article in the Navitrans logistics system.
CREATE TABLE IF NOT EXISTS jos_kzo_ewsnavitrans (
  product_sku   VARCHAR(64) NOT NULL DEFAULT '',
  navitrans_sku VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (product_sku),
  KEY idx_ewsnavitrans_navitrans (navitrans_sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Requests for new SKUs, filed through the web shop.
CREATE TABLE IF NOT EXISTS jos_kzo_productrequests (
  id             INT NOT NULL AUTO_INCREMENT,
  product_sku    VARCHAR(64)  NOT NULL DEFAULT '',
  product_name   VARCHAR(64)  NOT NULL DEFAULT '',
  request_user   VARCHAR(100) NOT NULL DEFAULT '',
  request_date   DATETIME NULL DEFAULT NULL,
  request_status VARCHAR(64)  NOT NULL DEFAULT 'Requested',
  PRIMARY KEY (id),
  KEY idx_productrequests_sku (product_sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
