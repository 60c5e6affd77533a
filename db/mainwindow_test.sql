/* Orders for the main window's look-up and close tests (after framework.sql): a customer
   code of the row's company, values that a window's code could misread, a null code, and a
   note that may not be null, so that an edit can be left unpostable. */

CREATE TABLE MW_PEDIDOS (
    ID INTEGER NOT NULL PRIMARY KEY,
    EMPRESA INTEGER,
    CLIENTE VARCHAR(20),
    NOTA VARCHAR(40) NOT NULL
);

INSERT INTO MW_PEDIDOS VALUES (1, 1, 'C1', 'uno');
INSERT INTO MW_PEDIDOS VALUES (2, 1, 'A;B', 'dos');
INSERT INTO MW_PEDIDOS VALUES (3, 1, '1;SQL=x', 'tres');
INSERT INTO MW_PEDIDOS VALUES (4, 1, NULL, 'cuatro');

COMMIT;
