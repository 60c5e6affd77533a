/* The window FormX of the application KUZ as an older program version registered it, and a
   switch that makes the customer's tidy-up fail. PRUEBA_SEMBRAR puts the catalogue and the
   registry back to this state. */

CREATE EXCEPTION E_ARREGLAR_FALLA 'El arreglo del catálogo ha fallado.';

CREATE TABLE PRUEBA_FALLO_ARREGLAR (ACTIVO CHAR(1));

COMMIT;

SET TERM ^ ;
ALTER PROCEDURE Z_FORM_COMP_ARREGLAR (COD_APLICACION VARCHAR(10), COD_FORM VARCHAR(63))
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM PRUEBA_FALLO_ARREGLAR)) THEN
        EXCEPTION E_ARREGLAR_FALLA;
END^

CREATE PROCEDURE PRUEBA_SEMBRAR
AS
BEGIN
    DELETE FROM PRUEBA_FALLO_ARREGLAR;
    DELETE FROM Z_FORM_COMPONENT;
    DELETE FROM Z_FORM;
    DELETE FROM Z_REG_VALORES;
    INSERT INTO Z_FORM (COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, ES_FIJO, NOMBRE_CLASE)
        VALUES ('KUZ', 'FORMX', 'FormX', 'FORMULARIO', 'S', 'TFormAntigua');
    /* A fixed button that the program no longer has. */
    INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, NOMBRE, PERTENECE_A,
        COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA)
        VALUES ('KUZ', 'FORMX', 'BTNVIEJO', 'BtnViejo', NULL, 'BOTON', 'S', 'Viejo');
    /* A button the customer defined. */
    INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, NOMBRE, PERTENECE_A,
        COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA)
        VALUES ('KUZ', 'FORMX', 'BTNCLIENTE', 'BtnCliente', NULL, 'BOTON', 'N', 'Del cliente');
    /* A button of the program whose stored name differs in case. */
    INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, NOMBRE, PERTENECE_A,
        COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA)
        VALUES ('KUZ', 'FORMX', 'BTNACEPTAR', 'btnaceptar', NULL, 'BOTON', 'S', '&Aceptar');
END^
SET TERM ; ^

COMMIT;
