-- Demo package 122: fills the column package 121 added; no change to the metadata itself.
UPDATE user_registered SET practice_note = 'Updated by the Halvera Web Update demo';
UPDATE user_registered SET version_id = '7.11';
