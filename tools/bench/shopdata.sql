-- A large shop for the benchmark, loaded into a database that holds the
-- empty schema (sql/schema.sql): 10 regions with 5,000 products each (the
-- same SKUs in every region), a price and a category link per product row,
-- 20 categories per region, a 2-4 KB picture per SKU, 50 users, 100,000
-- orders with their ship-to and bill-to rows and 400,000 order lines.
-- Built set-based from MariaDB's sequence tables (seq_1_to_N), in one
-- transaction without unique checks.

SET NAMES utf8mb4;
SET SESSION unique_checks = 0;
SET SESSION foreign_key_checks = 0;
SET SESSION autocommit = 0;

INSERT INTO jos_country (country_id, country_name, country_email, navitrans_region, external_stock, country_nummer)
SELECT seq, CONCAT('Region ', seq), CONCAT('region', seq, '@shop.example'), CONCAT('NT', LPAD(seq, 3, '0')), 0, seq
FROM seq_1_to_10;

INSERT INTO jos_users (id, name, username, email, usertype, block, `function`, params, registerDate, country_id)
SELECT seq, CONCAT('User ', seq), CONCAT('user', seq), CONCAT('user', seq, '@shop.example'), 'Registered', '0',
       'Shopper', ' ', '2020-01-01 08:00:00', 1 + seq % 10
FROM seq_1_to_50;

INSERT INTO jos_vm_category (category_id, vendor_id, category_name, category_description, category_publish,
                             list_order, country_id)
SELECT (r.seq - 1) * 20 + c.seq, 1, CONCAT('Category ', c.seq), CONCAT('Products of group ', c.seq), 'Y',
       c.seq, r.seq
FROM seq_1_to_10 r JOIN seq_1_to_20 c;

-- Product row id = (region - 1) * 5000 + SKU number.
INSERT INTO jos_vm_product (product_id, vendor_id, product_sku, country_id, product_name, product_s_desc,
                            product_desc, product_thumb_image, product_full_image, product_publish,
                            product_weight, product_weight_uom, product_length, product_width, product_height,
                            product_lwh_uom, product_in_stock, cdate, mdate, product_unit, product_packaging,
                            active, ean, hs_code, location, minimum_stock, vrijveld1, vrijveld2, adminveld1)
SELECT (r.seq - 1) * 5000 + s.seq, 1, CONCAT('SKU-', LPAD(s.seq, 5, '0')), r.seq,
       CONCAT(ELT(1 + s.seq % 6, 'Ballpoint pen', 'Notebook A5', 'Coffee mug', 'Baseball cap', 'Tote bag', 'USB stick'),
              ' model ', s.seq),
       CONCAT('Short description of article ', s.seq, ' for the shop cards'),
       REPEAT(CONCAT('Long description of article ', s.seq, '. '), 6),
       CONCAT(MD5(s.seq), '.jpg'), CONCAT(MD5(s.seq), '.jpg'), 'Y',
       0.25 + (s.seq % 40) / 10, 'kg', 10 + s.seq % 30, 5 + s.seq % 20, 2 + s.seq % 10, 'cm',
       (s.seq * 7 + r.seq * 13) % 500, 1577836800 + s.seq * 60, 1577836800 + s.seq * 60,
       'piece', 1 + s.seq % 12, 1, LPAD(8710000000000 + s.seq, 13, '0'), CONCAT('4820', LPAD(s.seq % 1000, 4, '0')),
       CONCAT('A', s.seq % 40, '-', s.seq % 7), 10, CONCAT('colour ', s.seq % 9), CONCAT('size ', s.seq % 5),
       CONCAT('batch ', s.seq % 100)
FROM seq_1_to_10 r JOIN seq_1_to_5000 s;

INSERT INTO jos_vm_product_price (product_price_id, product_id, product_price, product_currency, product_price_vdate,
                                  product_price_edate, cdate, mdate, shopper_group_id, price_quantity_start,
                                  price_quantity_end)
SELECT seq, seq, 0.95 + ((seq % 5000) * 37 % 10000) / 100, 'EUR', 0, 0, 1577836800, 1577836800, 5, 0, 0
FROM seq_1_to_50000;

INSERT INTO jos_vm_product_category_xref (category_id, product_id, product_list)
SELECT (p.country_id - 1) * 20 + 1 + (p.product_id % 20), p.product_id, 1
FROM jos_vm_product p;

-- A picture per SKU: a JPEG header and 2-4 KB of random bytes, which, like
-- a real JPEG, do not shrink in the compressed client protocol.
INSERT INTO jos_kzo_pictures (sku, picture)
SELECT CONCAT('SKU-', LPAD(seq, 5, '0')),
       CONCAT(0xFFD8FFE000104A46494600010100000100010000, RANDOM_BYTES(1024), RANDOM_BYTES(1000),
              RANDOM_BYTES(1 + (seq * 31) % 1024), RANDOM_BYTES(1 + (seq * 17) % 1000), 0xFFD9)
FROM seq_1_to_5000;

-- Orders: order o belongs to region 1 + o % 10 and user 1 + o % 50, one
-- every ten minutes from 2021 on.
INSERT INTO jos_vm_orders (order_id, user_id, vendor_id, order_number, user_info_id, order_total, order_subtotal,
                           order_tax, order_tax_details, order_shipping, order_shipping_tax, order_currency,
                           order_status, cdate, mdate, ship_method_id, customer_note, ip_address, country_id,
                           customerref, deliveryinstr, personalmsg, sendercomment, emailversturen, xmlverstuurd,
                           xmldate, transport)
SELECT seq, 1 + seq % 50, 1, MD5(CONCAT('order', seq)), MD5(CONCAT('address', seq % 500)),
       10 + (seq * 37 % 50000) / 100, 10 + (seq * 37 % 50000) / 100, 0, '', 0, 0, 'EUR',
       ELT(1 + seq % 5, 'P', 'C', 'S', 's', 'X'), 1609459200 + seq * 600, 1609459200 + seq * 600, '',
       CONCAT('Please deliver order ', seq, ' at the back door'), '127.0.0.1', 1 + seq % 10,
       CONCAT('REF-', seq), CONCAT('Floor ', seq % 5, '\rGate ', seq % 3, '\rAsk for reception'),
       IF(seq % 4 = 0, CONCAT('Best wishes with order ', seq), ''), IF(seq % 3 = 0, 'Thank you for your order', ''),
       0, seq % 5 <> 0, IF(seq % 5 <> 0, FROM_UNIXTIME(1609459200 + seq * 600 + 3600), NULL),
       IF(seq % 5 = 2, 'dhl', NULL)
FROM seq_1_to_100000;

INSERT INTO jos_vm_order_user_info (order_info_id, order_id, user_id, address_type, address_type_name, company, title,
                                    last_name, first_name, middle_name, phone_1, phone_2, fax, address_1, address_2,
                                    city, country, zip, user_email, extra_field_1, extra_field_2, extra_field_3,
                                    extra_field_4, extra_field_5)
SELECT o.seq * 2 - 1 + (t.seq - 1), o.seq, 1 + o.seq % 50, IF(t.seq = 1, 'ST', 'BT'),
       IF(t.seq = 1, CONCAT('Delivery ', o.seq % 500), '-default-'),
       CONCAT('Company ', IF(t.seq = 1, o.seq % 500, o.seq % 50), ' B.V.'), 'Mr',
       ELT(1 + o.seq % 5, 'Jansen', 'de Vries', 'Bakker', 'Visser', 'Smit'),
       ELT(1 + o.seq % 4, 'Jan', 'Anna', 'Pieter', 'Sophie'), IF(o.seq % 3 = 0, 'van', ''),
       CONCAT('+31 20 ', LPAD(o.seq % 1000000, 7, '0')), '', '',
       CONCAT('Main street ', o.seq % 300), '', ELT(1 + o.seq % 4, 'Amsterdam', 'Utrecht', 'Rotterdam', 'Leiden'),
       'NLD', CONCAT(1000 + o.seq % 9000, ' AB'), CONCAT('contact', o.seq % 500, '@customer.example'),
       IF(t.seq = 1, CONCAT('NL', LPAD(o.seq % 1000, 9, '0'), 'B01'), ' '), ' ', ' ', ' ', ' '
FROM seq_1_to_100000 o JOIN seq_1_to_2 t;

-- Four lines per order, products of the order's region.
INSERT INTO jos_vm_order_item (order_item_id, order_id, user_info_id, vendor_id, product_id, order_item_sku,
                               order_item_name, product_quantity, product_item_price, product_final_price,
                               order_item_currency, order_status, cdate, mdate, product_attribute)
SELECT (o.seq - 1) * 4 + l.seq, o.seq, MD5(CONCAT('address', o.seq % 500)), 1,
       (o.seq % 10) * 5000 + 1 + (o.seq * 4 + l.seq) % 5000,
       CONCAT('SKU-', LPAD(1 + (o.seq * 4 + l.seq) % 5000, 5, '0')),
       CONCAT('Article ', 1 + (o.seq * 4 + l.seq) % 5000), 1 + (o.seq + l.seq) % 24,
       2.5 + l.seq, (2.5 + l.seq) * (1 + (o.seq + l.seq) % 24), 'EUR',
       ELT(1 + o.seq % 5, 'P', 'C', 'S', 's', 'X'), 1609459200 + o.seq * 600, 1609459200 + o.seq * 600, ''
FROM seq_1_to_100000 o JOIN seq_1_to_4 l;

COMMIT;

ANALYZE TABLE jos_vm_product, jos_vm_product_price, jos_vm_product_category_xref, jos_kzo_pictures, jos_vm_orders,
              jos_vm_order_user_info, jos_vm_order_item;
