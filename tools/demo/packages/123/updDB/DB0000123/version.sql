UPDATE user_registered SET version_id = '7.12';
