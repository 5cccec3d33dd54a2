-- The servers the login server lists (each world server registers its channels under one of these numbers).
INSERT IGNORE INTO TB_SERVER (server_num, name, description, status, age_limit) VALUES
    (1, 'Nyra', 'The first server', 0, 0),
    (2, 'Nyra Adult', 'Players of 18 and over', 0, 18);
