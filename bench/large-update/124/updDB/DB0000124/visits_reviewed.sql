/* Bench package 124: a metadata change on the large table, then every row of it rewritten. */
ALTER TABLE patient_visits ADD reviewed SMALLINT;
COMMIT;
UPDATE patient_visits SET reviewed = 1;
UPDATE user_registered SET version_id = '7.13';
COMMIT;
