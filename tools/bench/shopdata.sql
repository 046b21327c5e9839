-- A large shop for the benchmark, loaded into a database that holds the
-- empty schema (sql/schema.sql): 10 regions with 5,000 products each (the
-- same SKUs in every region), a price and a category link per product row,
-- 20 categories per region, a 3-4 KB picture per SKU, 50 users, 100,000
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

-- A picture per SKU: a real 200 x 200 JPEG of 2.8 KB, so that the shop
-- screen decodes what it shows, followed by 1 byte to 1 KB of random bytes
-- (a decoder stops at the end-of-image marker), 2.8-3.8 KB in all; neither
-- part shrinks in the compressed client protocol.
SET @picture = UNHEX(
  'ffd8ffe000104a46494600010101006000600000ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616183123251d283a333d3c39'
  '33383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffdb0043011112121815182f1a1a2f6342384263636363'
  '63636363636363636363636363636363636363636363636363636363636363636363636363636363636363636363ffc000110800c800c803'
  '012200021101031101ffc4001f0000010501010101010100000000000000000102030405060708090a0bffc400b510000201030302040305'
  '0504040000017d01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a2526272829'
  '2a3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a9293949596979899'
  '9aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9'
  'faffc4001f0100030101010101010101010000000000000102030405060708090a0bffc400b5110002010204040304070504040001027700'
  '0102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a3536373839'
  '3a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999aa2a3a4a5a6'
  'a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9faffda000c030100'
  '02110311003f00f40a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800a28a280'
  '0a28a2800a28a2800a28a2800a28a2800a28a2800a28aa9a9ea36fa5d93dd5d36d45e807563d80f7a00b2eca8a59d82a819249c015837be3'
  '2d1ed18a2ccf70c3b42b91f99c0ac094ea1e257f3af9dadec7398edd0fde1ea7fc7f2ad1b6b1b5b4502081131dc0e7f3ae3ab8c853765ab3'
  '58d272d45ff84eadf39fecebbdbeb81576cbc65a3ddb04699edd8f699703f319150d57b9b1b5bb5227811f3dc8e47e358c71faeb12dd0ecc'
  'eb1195d43230652320839069d5c044750f0d3f9d62ed71639cc96ee7ee8f51fe3f9d769a66a36faa5925d5ab6e46ea0f553dc1f7aefa7523'
  '515e2cc651717665ba28a2ac90a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800a28a2800ae135198f887c44e8df358'
  '589da17b3b773f9fe83debb0d56e4d9e957770a70d1c4ccbf5c71fad71de1a8445a446ff00c52b173f9e3fa57362aa3a74f4dd9a528f348d'
  '5e94b4515e19da14514500275acbd3a63e1ef11222fcb617c7695ec8fd8fe7fa1f6ad5ac9f12c225d2247fe289838fcf1fd6ba70b51c2a2e'
  'ccceac6f13bca2aa695726f34ab4b86396922566fae39fd6add7b87105145140051451400514514005145140051451400535dd63467760a8'
  'a32cc4e0014eae67c7976f6fa22c119c35cc810ffbbd4ff2140191aaf8a6fb5199e2d29becd6aa71e763e67fa7a7f3ac768ae9cee9351b97'
  '6f52e7fc6a68d1628d517a28c53abb6346296a72caac9bd0adf679ff00e7fae3fefb349e44ff00f3fd71ff007d9ab34955eca1d85ed25dca'
  '7710cc2de426ee7701492acc706ba5d058368d6c47f748fc89ac56019483d08c55bf0bdc6c59ac643f3c6c597dc7f9fe75e5e6947f769c56'
  'c75e1277934cdfa28a2be7cf4428a28a002b3f5e60ba35c93fdd03f322b42b9ff145cee486c50fcf236e6f61fe7f956f87839d58a4454768'
  'b663c11cfe426dbb99063850c401526cb8ff009fdb8ffbecd48000001d0515f58a943b1e3fb49116cb8ff9fdb8ff00becd2a9bb8cee8efee'
  '55bd4487fc69f453f650ec1cf2ee6c68fe2dbcb09921d558dc5b31c79b8f9d3ebea3f5aef51d64457460c8c32ac0e4115e4f228742a7a1ae'
  'd3c0578f71a1b4321c9b690a0cff0077a8fe66b96ad3e47a1b425ccb53a6a28a2b2340a28a2800a28a2800ae3fe21ffc7ad87fd763fcabb0'
  'ae3fe21ffc7ad87fd763fca9adc19854945257a6700514945030aaf289619d2eed8e258fb7f7854f49513829c5c5951938bba37f4dd4a0d4'
  '61dd19c4807cf19eabff00d6abb5c6496e44a2681da1947f129c55c875ed42dc05b8b75b803f894e09ff003f4af9ec465b520ef4f547a54f'
  '15192f78e9e8ae7ffe1285c7fc794b9f4cff00f5aa09b5ebfb8056dedd6dc1fe263923fcfd2b96382af276e53575e0ba9b5a96a5069d0ee9'
  '0e6423e48c756ffeb572e9e6cf3bdd5c9ccb27e828584990cb3bb4b29eacc7352d7b983c12a1ef4b7382bd7f69a2d82928a2bd13982928a4'
  'a002ba9f877ff1e77dff005d87f2ae56baaf875ff1e77dff005d87f2ae6c46c8da9753b0a28a2b94dc28a28a0028a28a002b8ff887ff001e'
  'b61ff5d8ff002aec2b8ff887ff001eb61ff5d8ff002a6b706605251457a6708525149400525145200a4a2928185145250014945140052514'
  '94005251452185755f0ebfe3cefbfebb0fe55ca5757f0ebfe3cefbfebb0fe55cf88e86b4ba9d8514515ca6e145145001451450015c7fc43f'
  'f8f5b0ff00aec7f957615c7fc43ff8f5b0ff00aec7f9535b8339fa4a292bd33842928a290052514940c28a292800a4a28a002928a4a00292'
  '8a290c2928a4a002bacf875ff1e77dff005d87f2ae4ebacf875ff1e77dff005d87f2ae7c47436a5d4ec28a28ae5360a28a2800a28a2800ae'
  '3fe21ffc7a587fd763fcabb0ae3fe21ffc7a587fd763fca9adc19ced251457a470852514940c28a292800a4a28a002928a4a002928a290c2'
  '928a4a002928a2800aeb3e1d7fc79df7fd751fcab92aeb7e1d7fc79df7fd751fcab9b11d0da9753b1a28a2b98d828a28a0028a28a002b8ff'
  '00889ff1e961ff005d8ff2aec2b8ff00889ff1e961ff005d8ff2a6b7067394945257a4710514525001494525002d25149400525145218525'
  '149400525145001494525030aebbe1d7fc79df7fd751fcab91aebbe1d7fc79df7fd751fcab9abf435a5d4ec68a28ae6360a28a2800a28a28'
  '00ae4fe2142cda55b4ea3222986ef6041ff0aeb2abdf59c57f652dace331cabb4fa8f71ef401e64082011d0d14ed474fbbd0a7305da33419'
  'fddcea3e561fe3ed55fed509ff009682bbe352325b9c8e0d325a4a8bed30ff00cf4147da61ff009e82ab9a3dc5cafb1251517da21ff9e828'
  'fb445ff3d051cd1ee3e57d89292a3fb445fdf149f688bfbe28e68f70e564b4951f9f17f7c5279f17f7c52e68f70e5649494cf3e2fef8a4f3'
  'e3fef8a39a3dc2cc929299e7c7fdf149e747fdf147347b8ecc7d151f9d1ff7c5219a3fef0a39a3dc2cc909c0cd769f0f2165d26e2661812c'
  'df2fb8005727a569577ae5c08ad50ac20fef2661f2a8ff001f6af50b1b38ac2ca2b58062389768f53ee7deb96b4d49d91b538db72c514515'
  '89a0514514005145140051451400c9234950a488ae87aab0c8359cfe1dd1ddb274eb7cfb2e3f956a5140193ff08d68dff40e87f2347fc235'
  'a37fd03a1fc8d6b5140193ff0008d68dff0040e87f2347fc235a37fd03a1fc8d6b5140193ff08d68dff40e87f2347fc235a37fd03a1fc8d6'
  'b5140193ff0008d68dff0040e87f2347fc235a37fd03a1fc8d6b5140193ff08d68dff40e87f2347fc235a37fd03a1fc8d6b5140193ff0008'
  'd68dff0040e87f2347fc235a37fd03a1fc8d6b5140193ff08d68dff40e87f234e4f0ee8e8d91a75be7dd73fceb528a006471a44812345441'
  'd154600a7d145001451450014514500145145001451450014514500145145001451450014514500145145001451450014514500145145001'
  '4514500145145001451450014514500145145001451450014514500145145001451450014514500145145001451450014514500145145001'
  '4514500145145007ffd9');
INSERT INTO jos_kzo_pictures (sku, picture)
SELECT CONCAT('SKU-', LPAD(seq, 5, '0')), CONCAT(@picture, RANDOM_BYTES(1 + (seq * 31) % 1024))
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
