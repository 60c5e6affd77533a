/* Objects the SELECT analyser's tests resolve against. UTF-8 text, run on a UTF8
   connection like the other scripts. */

/* C moved to the front: position order (C, A, B) differs from creation order. */
CREATE TABLE T (A INTEGER, B VARCHAR(10), C DATE);
ALTER TABLE T ALTER C POSITION 1;

CREATE TABLE T1 (ID INTEGER, X INTEGER);
CREATE TABLE T2 (ID INTEGER, A INTEGER);
CREATE TABLE T3 (ID INTEGER, Z INTEGER);
CREATE TABLE TABLA (A INTEGER, B INTEGER);
CREATE TABLE U (C INTEGER);
CREATE TABLE "Mi Tabla" ("Col" INTEGER, "otra" INTEGER);

CREATE VIEW V (VA, VB) AS SELECT A, B FROM T;

SET TERM ^ ;

CREATE PROCEDURE P (I1 INTEGER, I2 VARCHAR(10))
RETURNS (O1 INTEGER, O2 VARCHAR(10), O3 DATE)
AS
BEGIN
    O1 = I1;
    O2 = I2;
    SUSPEND;
END^

CREATE PROCEDURE P_TABLA (EMPRESA INTEGER, N INTEGER, S VARCHAR(10))
RETURNS (X INTEGER)
AS
BEGIN
    X = N;
    SUSPEND;
END^

/* A packaged procedure of the same name as P, with other parameters. */
CREATE PACKAGE PKG_SEL
AS
BEGIN
    PROCEDURE P (PK_IN INTEGER) RETURNS (PK_OUT INTEGER);
END^

CREATE PACKAGE BODY PKG_SEL
AS
BEGIN
    PROCEDURE P (PK_IN INTEGER) RETURNS (PK_OUT INTEGER)
    AS
    BEGIN
        PK_OUT = PK_IN;
        SUSPEND;
    END
END^

SET TERM ; ^

/* What the parser's corpus adds: a domain for TYPE OF, a sequence, columns spelled like
   keywords (quoted) and an array column. */
CREATE DOMAIN D_X AS INTEGER;
CREATE SEQUENCE G_SEL;
CREATE TABLE K ("YEAR" INTEGER, "DATE" DATE, "TYPE" VARCHAR(10), ARR INTEGER[3]);
