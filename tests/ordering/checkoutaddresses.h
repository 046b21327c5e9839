#pragma once

// Anna's (user 64) addresses in region 7, shared by the checkout tests: her
// store "st1", a one-time address "once", one without company "nocomp", her
// sender address "bt64", and the warehouse of region 9 "wh9".
inline const char *kCheckoutAddresses = R"SQL(
INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, address_type_name, company, title, first_name,
  middle_name, last_name, phone_1, fax, address_1, address_2, city, zip, country, user_email, extra_field_1,
  extra_field_5, country_id, sendercomment)
VALUES ('st1', 64, 'ST', 'Main store', 'ACME', 'Mr', 'Jan', 'van', 'Dijk', '010-1', '010-2', 'Street 1', 'Floor 2',
        'Delft', '2611 AA', 'NLD', 'st@acme.test', 'NL001', 'N', 7, 'With love'),
       ('once', 64, 'ST', 'Event', 'Fair', '', 'Eva', '', 'Smit', '1', '', 'Hall 3', '', 'Utrecht', '3511', 'NLD',
        '', '', 'Y', 7, ''),
       ('nocomp', 64, 'ST', 'Home', '', 'Ms', 'Jan', '', 'Dijk', '2', '', 'Lane 4', '', 'Gouda', '2801', 'NLD', '',
        '', 'N', 7, ''),
       ('wh9', 1, 'ST', 'WH', 'Warehouse Nine', '', '', '', '', '3', '', 'Dock 9', '', 'Venlo', '5900', 'NLD', '',
        '', 'N', -9, ''),
       ('bt64', 64, 'BT', '-default-', 'Anna BV', 'Mrs', 'Anna', 'de', 'Vries', '020-1', '020-2', 'Main 1', 'Box 5',
        'Amsterdam', '1011', 'NLD', 'x@y', 'VAT', 'N', 7, '');
)SQL";
