/* The tables of the SQL parser benchmark's statement, for the server to prepare it. */

create table cliente (id integer not null primary key, codigo varchar(10), nombre varchar(100),
  nif varchar(20), direccion varchar(100), ciudad varchar(50), provincia varchar(50),
  email varchar(100));
create table vendedor (id integer not null primary key, nombre varchar(60));
create table forma_pago (codigo varchar(5) not null primary key, descripcion varchar(60));
create table factura (id integer not null primary key, serie char(1), numero integer,
  fecha date, fecha_vencimiento date, cliente_id integer, vendedor_id integer,
  forma_pago varchar(5), base_imponible numeric(15,2), total_iva numeric(15,2),
  total numeric(15,2), estado char(1), anulada char(1), observaciones blob sub_type text);
create table linea (factura_id integer, articulo varchar(20), cantidad numeric(15,3),
  precio numeric(15,4), descuento numeric(5,2));
create table pago (id integer not null primary key, factura_id integer,
  importe numeric(15,2), anulado char(1));
commit;
