/* The Firebird dataset's benchmark table: 100 000 rows of mixed types. UTF-8 text, run on
   a UTF8 connection like the other scripts. */

CREATE TABLE IBD_BENCH (
    ID INTEGER NOT NULL PRIMARY KEY,
    NAME VARCHAR(40),
    AMOUNT NUMERIC(15,2),
    CREATED TIMESTAMP,
    RATIO DOUBLE PRECISION
);

SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
    WHILE (I <= 100000) DO
    BEGIN
        INSERT INTO IBD_BENCH (ID, NAME, AMOUNT, CREATED, RATIO)
        VALUES (:I, 'Cliente número ' || :I, :I * 1.25,
                DATEADD(:I SECOND TO TIMESTAMP '2026-01-01 00:00:00'), :I / 7.0);
        I = I + 1;
    END
END^
SET TERM ; ^

COMMIT;
