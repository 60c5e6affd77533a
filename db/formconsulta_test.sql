/* The query window's tests (after framework.sql): report
   procedures with and without parameters, a customer table, a catalogue form with two
   query datasets, the ordering rows of one report and a report command. */

CREATE TABLE CO_CLIENTE (
    CODIGO INTEGER NOT NULL PRIMARY KEY,
    NOMBRE VARCHAR(40)
);

INSERT INTO CO_CLIENTE VALUES (1, 'Ana');
INSERT INTO CO_CLIENTE VALUES (2, 'Luis');

CREATE TABLE CO_VENTA (
    CODIGO INTEGER NOT NULL PRIMARY KEY,
    CLIENTE INTEGER,
    FECHA DATE,
    IMPORTE NUMERIC(15, 2),
    SIMULACION INTEGER
);

INSERT INTO CO_VENTA VALUES (1, 1, '2024-01-15', 100, 0);
INSERT INTO CO_VENTA VALUES (2, 2, '2024-03-10', 250, 0);
INSERT INTO CO_VENTA VALUES (3, 1, '2024-06-20', 75.5, 0);
INSERT INTO CO_VENTA VALUES (4, 2, '2025-02-01', 40, 0);
INSERT INTO CO_VENTA VALUES (5, 1, '2024-02-01', 999, 3);

COMMIT;

SET TERM ^ ;
/* The sales between two dates of one simulation level; every row names its parameter set. */
CREATE PROCEDURE CO_VENTAS (P_DESDE DATE, P_HASTA DATE, P_SIM INTEGER)
RETURNS (CODIGO INTEGER, CLIENTE INTEGER, FECHA DATE, IMPORTE NUMERIC(15, 2),
         "S$STRID_PARAMS" VARCHAR(1000))
AS
BEGIN
    FOR SELECT CODIGO, CLIENTE, FECHA, IMPORTE FROM CO_VENTA
        WHERE FECHA BETWEEN :P_DESDE AND :P_HASTA AND SIMULACION = COALESCE(:P_SIM, 0)
        ORDER BY CODIGO
        INTO :CODIGO, :CLIENTE, :FECHA, :IMPORTE
    DO BEGIN
        "S$STRID_PARAMS" = 'a;b';
        SUSPEND;
    END
END^

CREATE PROCEDURE CO_TODO
RETURNS (CODIGO INTEGER, NOMBRE VARCHAR(40))
AS
BEGIN
    FOR SELECT CODIGO, NOMBRE FROM CO_CLIENTE ORDER BY CODIGO INTO :CODIGO, :NOMBRE
    DO SUSPEND;
END^

CREATE PROCEDURE CO_SIM (P_SIM INTEGER, SIMULACION INTEGER)
RETURNS (TEXTO VARCHAR(40))
AS
BEGIN
    TEXTO = COALESCE(:P_SIM, -1) || '/' || COALESCE(:SIMULACION, -1);
    SUSPEND;
END^

CREATE PROCEDURE CO_FILAS (P_N INTEGER)
RETURNS (N INTEGER, TEXTO VARCHAR(40))
AS
BEGIN
    N = 0;
    WHILE (N < P_N) DO BEGIN
        N = N + 1;
        TEXTO = 'Fila ' || N;
        SUSPEND;
    END
END^

/* Many parameters: their input fields need more room than the window has. */
CREATE PROCEDURE CO_MUCHOS (P01 INTEGER, P02 INTEGER, P03 INTEGER, P04 INTEGER, P05 INTEGER,
    P06 INTEGER, P07 INTEGER, P08 INTEGER, P09 INTEGER, P10 INTEGER, P11 INTEGER,
    P12 INTEGER, P13 INTEGER, P14 INTEGER, P15 INTEGER, P16 INTEGER, P17 INTEGER,
    P18 INTEGER, P19 INTEGER, P20 INTEGER, P21 INTEGER, P22 INTEGER, P23 INTEGER,
    P24 INTEGER)
RETURNS (TOTAL INTEGER)
AS
BEGIN
    TOTAL = COALESCE(:P01, 0) + COALESCE(:P24, 0);
    SUSPEND;
END^
SET TERM ; ^

COMMIT;

CREATE VIEW CO_VISTA AS SELECT CODIGO, NOMBRE FROM CO_CLIENTE;

COMMIT;

/* The descriptions that titles show. */
INSERT INTO Z_DIC_TABLAS (NOMBRE, DESCRIPCION) VALUES ('CO_VENTAS', 'Ventas por fechas');

/* A report form: two query datasets with parameters. */
INSERT INTO Z_FORM_TABLA (COD_APLICACION, COD_FORM, CODIGO, NOMBRE_TABLA, SQL, NIVEL,
        COD_FORM_POSICION, COD_FORM_TABLA_TIPO)
    VALUES ('KUZ', 'INF_VENTAS', 'VENTAS_DATOS', 'CO_VENTA',
        'select * from CO_VENTA where CLIENTE = :P_CLIENTE and FECHA >= :P_DESDE order by CODIGO',
        1, 'LIN', 'REJILLA');
INSERT INTO Z_FORM_TABLA (COD_APLICACION, COD_FORM, CODIGO, NOMBRE_TABLA, SQL, NIVEL,
        COD_FORM_POSICION, COD_FORM_TABLA_TIPO)
    VALUES ('KUZ', 'INF_VENTAS', 'COBROS', 'CO_CLIENTE',
        'select * from CO_CLIENTE where CODIGO = :P_CLIENTE', 1, 'LIN', 'REJILLA');

/* The order of CO_VENTAS' rows under two parameter sets. */
INSERT INTO Z_PROC_ORDENACION (ID, NOMBRE_PROC, STRID_PARAMS, ORDEN, DESCRIPCION, CODIGO_1)
    VALUES (1, 'CO_VENTAS', 'a;b', 20, 'Ventas', 'V');
INSERT INTO Z_PROC_ORDENACION (ID, NOMBRE_PROC, STRID_PARAMS, ORDEN, DESCRIPCION, CODIGO_1)
    VALUES (2, 'CO_VENTAS', 'a;b', 10, 'Devoluciones', 'D');
INSERT INTO Z_PROC_ORDENACION (ID, NOMBRE_PROC, STRID_PARAMS, ORDEN, DESCRIPCION, CODIGO_1)
    VALUES (3, 'CO_VENTAS', 'a', 10, 'Otra', 'O');
INSERT INTO Z_PROC_ORDENACION (ID, NOMBRE_PROC, STRID_PARAMS, ORDEN, DESCRIPCION, CODIGO_1)
    VALUES (4, 'CO_VENTAS', 'x', 10, 'Solo x', 'X');

/* A menu command of the report kind. */
INSERT INTO Z_COMANDO (ID, COD_APLICACION, NOMBRE_TABLA, COD_FORM_TIPO)
    VALUES (680, 'KUZ', 'CO_VENTAS', 'INFORME');

COMMIT;

/* Report records of the query windows: commands 57 and 58 of the report kind over CO_VENTAS
   (57 without a record, 58 with one, and a record under another code for the window code
   FORMX), command 59 over CO_COPIAS with the sample design of tests/formconsulta/designs/
   muestra.xml, and a record holding a design of another generator. The commands belong to
   no application, so that every connection's catalogue has them. */
SET TERM ^ ;
/* Each sale of CO_VENTAS once per copy, copy 1 first. */
CREATE PROCEDURE CO_COPIAS (P_DESDE DATE, P_HASTA DATE)
RETURNS (COPIA INTEGER, CODIGO INTEGER, CLIENTE INTEGER, FECHA DATE, IMPORTE NUMERIC(15, 2))
AS
BEGIN
    COPIA = 1;
    WHILE (COPIA <= 2) DO BEGIN
        FOR SELECT CODIGO, CLIENTE, FECHA, IMPORTE FROM CO_VENTAS(:P_DESDE, :P_HASTA, 0)
            INTO :CODIGO, :CLIENTE, :FECHA, :IMPORTE
        DO SUSPEND;
        COPIA = COPIA + 1;
    END
END^
SET TERM ; ^

COMMIT;

INSERT INTO Z_COMANDO (ID, COD_APLICACION, NOMBRE_TABLA, COD_FORM_TIPO)
    VALUES (57, NULL, 'CO_VENTAS', 'INFORME');
INSERT INTO Z_COMANDO (ID, COD_APLICACION, NOMBRE_TABLA, COD_FORM_TIPO)
    VALUES (58, NULL, 'CO_VENTAS', 'INFORME');
INSERT INTO Z_COMANDO (ID, COD_APLICACION, NOMBRE_TABLA, COD_FORM_TIPO)
    VALUES (59, NULL, 'CO_COPIAS', 'INFORME');

INSERT INTO TPV_INFORME_FR (CODIGO, ID_COMANDO, COD_FORM, DESCRIPCION, TIPO)
    VALUES ('VENTAS58', 58, NULL, 'Ventas del comando 58', 'INFORME_FR');
INSERT INTO TPV_INFORME_FR (CODIGO, ID_COMANDO, COD_FORM, DESCRIPCION, TIPO)
    VALUES ('VENTASFORMX', NULL, 'FORMX', 'Ventas de FORMX', 'INFORME_FR');
INSERT INTO TPV_INFORME_FR (CODIGO, ID_COMANDO, COD_FORM, DESCRIPCION, TIPO, PLANTILLA)
    VALUES ('MUESTRA', 59, NULL, 'Copias con códigos', 'INFORME_FR', '<?xml version="1.0" encoding="UTF-8"?>
<ReportDesign version="1">
  <Page width="21000" height="29700" orientation="portrait" leftMargin="1000" topMargin="1000" rightMargin="1000" bottomMargin="1000">
    <Band kind="PageHeader" name="Cabecera" height="800" dataSet="" records="0" newPageAfter="false" stretch="false" condition="">
      <Text name="TextoPagina" left="0" top="0" width="19000" height="700" fill="" frame="" frameWidth="10" font="DejaVu Sans" size="10" bold="false" italic="false" color="#000000" hAlign="left" vAlign="top" wordWrap="true" stretch="false">
        <Line>Página [PAGEDOC#]</Line>
      </Text>
    </Band>
    <Band kind="GroupHeader" name="GrupoCopia" height="800" dataSet="" records="0" newPageAfter="true" stretch="false" condition="frDSLinDatos.COPIA">
      <Text name="TextoCopia" left="0" top="0" width="19000" height="700" fill="" frame="" frameWidth="10" font="DejaVu Sans" size="10" bold="false" italic="false" color="#000000" hAlign="left" vAlign="top" wordWrap="true" stretch="false">
        <Line>Copia [frDSLinDatos.COPIA]</Line>
      </Text>
    </Band>
    <Band kind="MasterData" name="Filas" height="2600" dataSet="frDSLinDatos" records="0" newPageAfter="false" stretch="false" condition="">
      <Text name="TextoFila" left="0" top="0" width="14000" height="700" fill="" frame="" frameWidth="10" font="DejaVu Sans" size="10" bold="false" italic="false" color="#000000" hAlign="left" vAlign="top" wordWrap="true" stretch="false">
        <Line>Venta [frDSLinDatos.CODIGO] del [frDSLinDatos.FECHA]: [frDSLinDatos.IMPORTE]</Line>
      </Text>
      <Picture name="CodigoFila" left="16000" top="0" width="2500" height="2500" fill="" frame="" frameWidth="10">
        <Line>CODIGOBARRA:[frDSLinDatos.CODIGO];QR</Line>
      </Picture>
    </Band>
    <Band kind="ReportSummary" name="Resumen" height="800" dataSet="" records="0" newPageAfter="false" stretch="false" condition="">
      <Text name="TextoResumen" left="0" top="0" width="19000" height="700" fill="" frame="" frameWidth="10" font="DejaVu Sans" size="10" bold="false" italic="false" color="#000000" hAlign="left" vAlign="top" wordWrap="true" stretch="false">
        <Line>Funciones: [CHR(65)] [ORD(''A'')]</Line>
      </Text>
    </Band>
  </Page>
</ReportDesign>
');
INSERT INTO TPV_INFORME_FR (CODIGO, ID_COMANDO, COD_FORM, DESCRIPCION, TIPO, PLANTILLA)
    VALUES ('AJENO', NULL, NULL, 'Diseño de otro generador', 'INFORME_FR',
        '<?xml version="1.0" encoding="UTF-8"?>
<InformeAntiguo version="3"><Pagina/></InformeAntiguo>');

COMMIT;
