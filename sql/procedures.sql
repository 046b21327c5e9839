-- Stored procedures of the shop database, used by the product screen for the
-- season figures of a product per region.
-- Load after schema.sql with the command-line client:
--   mariadb shopdb < sql/procedures.sql
-- Procedures that exist already are left as they are.
-- Both run with the caller's rights (SQL SECURITY INVOKER), so they work for
-- any account that may read and change the product tables, whoever loaded them.

DELIMITER //

-- Stores the season start and the quantity ordered for the season of one SKU
-- in one region (jos_vm_product.startseason and .ordered). NULL clears a
-- figure. A region in which the SKU has no row changes nothing and is no error.
CREATE PROCEDURE IF NOT EXISTS UpdateProductSeasonOrdered(
  IN pCountryID   INT,
  IN pSKU         VARCHAR(64),
  IN pStartSeason DATE,
  IN pOrdered     INT)
  MODIFIES SQL DATA
  SQL SECURITY INVOKER
  COMMENT 'Stores startseason and ordered of a SKU in a region'
BEGIN
  UPDATE jos_vm_product
     SET startseason = pStartSeason,
         ordered     = pOrdered
   WHERE product_sku = pSKU
     AND country_id  = pCountryID;
END //

-- The quantity of one product row (a SKU in one region) still to be received
-- this season:
--   ordered  minus  everything that arrived in that region since the season
--   start, never below 0.
-- "Arrived" is the sum of the positive stock changes logged for the SKU and
-- the region in jos_kzo_reservations whose date (Unix seconds of the local
-- wall clock, like every time stamp of the shop) lies on or after the first
-- second of the season-start day. Stock taken away does not count against it.
-- Saldo is 0 when the product row does not exist or has no season start or
-- no ordered quantity. Reads no rows into a result set, so it can be called as
--   CALL QuerySaldoToReceive(:pProductID, @Saldo); SELECT CAST(@Saldo AS SIGNED)
CREATE PROCEDURE IF NOT EXISTS QuerySaldoToReceive(
  IN  pProductID INT,
  OUT Saldo      INT)
  READS SQL DATA
  SQL SECURITY INVOKER
  COMMENT 'Quantity of a product row still to be received this season'
BEGIN
  DECLARE vRows     INT DEFAULT 0;
  DECLARE vSKU      VARCHAR(64);
  DECLARE vRegion   INT;
  DECLARE vStart    DATE;
  DECLARE vOrdered  INT;
  DECLARE vReceived BIGINT DEFAULT 0;

  -- Aggregates always give one row, so no "no data" condition is raised
  -- for an unknown product id.
  SELECT COUNT(*), MAX(product_sku), MAX(country_id), MAX(startseason), MAX(ordered)
    INTO vRows, vSKU, vRegion, vStart, vOrdered
    FROM jos_vm_product
   WHERE product_id = pProductID;

  IF vRows = 0 OR vStart IS NULL OR vOrdered IS NULL THEN
    SET Saldo = 0;
  ELSE
    -- The season start as the shop's Unix seconds: the wall-clock midnight
    -- counted as UTC, independent of the session's time zone.
    SELECT COALESCE(SUM(quantity), 0)
      INTO vReceived
      FROM jos_kzo_reservations
     WHERE product_sku = vSKU
       AND country_id  = vRegion
       AND quantity    > 0
       AND `date`     >= TIMESTAMPDIFF(SECOND, '1970-01-01 00:00:00', CAST(vStart AS DATETIME));
    SET Saldo = GREATEST(vOrdered - vReceived, 0);
  END IF;
END //

DELIMITER ;
