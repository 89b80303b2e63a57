/* Demo package 121: a new column for the practice's note, then the metadata version 7.10. */
ALTER TABLE user_registered ADD practice_note VARCHAR(60);
COMMIT;
UPDATE user_registered SET version_id = '7.10';
