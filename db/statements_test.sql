/* Tables and procedures the statement tests read and write. UTF-8 text, run on a UTF8
   connection like the other scripts. */

/* One column of every type the statements read, one row of values and one of NULLs. The
   numerics cover scales 1 to 4 and beyond on each storage: SMALLINT (precision up to 4),
   INTEGER (up to 9) and BIGINT (up to 18). */
CREATE TABLE ST_TYPES (
    ID INTEGER NOT NULL PRIMARY KEY,
    C10 CHAR(10),
    V20 VARCHAR(20),
    VN VARCHAR(10),
    SM SMALLINT,
    I32 INTEGER,
    BI BIGINT,
    N41 NUMERIC(4,1),
    N42 NUMERIC(4,2),
    N43 NUMERIC(4,3),
    N44 NUMERIC(4,4),
    N91 NUMERIC(9,1),
    N92 NUMERIC(9,2),
    N93 NUMERIC(9,3),
    N94 NUMERIC(9,4),
    N96 NUMERIC(9,6),
    N181 NUMERIC(18,1),
    N152 NUMERIC(15,2),
    N183 NUMERIC(18,3),
    N184 NUMERIC(18,4),
    N186 NUMERIC(18,6),
    FL FLOAT,
    DB DOUBLE PRECISION,
    D DATE,
    T TIME,
    TS TIMESTAMP,
    TB BLOB SUB_TYPE TEXT,
    BB BLOB SUB_TYPE BINARY,
    OC CHAR(4) CHARACTER SET OCTETS,
    VO VARCHAR(8) CHARACTER SET OCTETS,
    BO BOOLEAN
);

INSERT INTO ST_TYPES VALUES (1, 'ab', 'ab  ', '42', -7, 2147483647, 9000000000,
    -12.3, 12.34, 1.234, 0.1234, -1234567.8, 1234567.89, -123456.789, -12345.6789,
    123.456789, 12345678901234567.8, 123.45,
    -123456789012345.678, 98765432109.8765, -987654321.123456,
    1.5, -2.75, '1850-06-15', '13:45:30.1230', '1850-06-15 10:30:00',
    'Cañón €', x'00FF8081', x'00FF2020', x'41422020', TRUE);
INSERT INTO ST_TYPES (ID) VALUES (2);

/* Rows for updates, deletes and cursors. */
CREATE TABLE ST_ROWS (
    ID INTEGER NOT NULL PRIMARY KEY,
    GRP INTEGER,
    NAME VARCHAR(30)
);

INSERT INTO ST_ROWS VALUES (1, 1, 'uno');
INSERT INTO ST_ROWS VALUES (2, 1, 'dos');
INSERT INTO ST_ROWS VALUES (3, 1, 'tres');
INSERT INTO ST_ROWS VALUES (4, 2, 'cuatro');

/* Where the tests write values through parameters. */
CREATE TABLE ST_VALUES (
    ID INTEGER NOT NULL PRIMARY KEY,
    A INTEGER,
    B INTEGER,
    TXT VARCHAR(40),
    OC CHAR(4) CHARACTER SET OCTETS,
    CUR NUMERIC(18,4),
    D DATE,
    T TIME,
    TS TIMESTAMP,
    TB BLOB SUB_TYPE TEXT,
    BB BLOB SUB_TYPE BINARY,
    BO BOOLEAN
);

CREATE SEQUENCE ST_CALLS;

SET TERM ^ ;

/* An executable procedure: one output row. */
CREATE PROCEDURE ST_SUMA (A INTEGER, B INTEGER)
RETURNS (S INTEGER, P INTEGER)
AS
BEGIN
    S = A + B;
    P = A * B;
END^

/* Counts its calls in a generator, which no rollback undoes, then fails when A is 0. */
CREATE PROCEDURE ST_FALLA (A INTEGER)
RETURNS (R INTEGER)
AS
DECLARE N BIGINT;
BEGIN
    N = GEN_ID(ST_CALLS, 1);
    R = 10 / A;
END^

SET TERM ; ^

COMMIT;
