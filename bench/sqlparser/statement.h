#pragma once

// A list query of the kind the framework's windows open, about 2 KB.
inline constexpr char kSelect[] =
    R"(/* Facturas pendientes por cliente: listado del panel de cobros */
select f.id, f.serie, f.numero, f.fecha, f.fecha_vencimiento,
       c.codigo as cliente_codigo, c.nombre as cliente_nombre, c.nif,
       c.direccion || ', ' || c.ciudad || ' (' || c.provincia || ')' as direccion_completa,
       f.base_imponible, f.total_iva, f.total,
       (select coalesce(sum(p.importe), 0) from pago p
         where p.factura_id = f.id and p.anulado = 'N') as cobrado,
       f.total - (select coalesce(sum(p.importe), 0) from pago p
         where p.factura_id = f.id and p.anulado = 'N') as pendiente,
       case when f.fecha_vencimiento < current_date then 'VENCIDA'
            when f.fecha_vencimiento < dateadd(7 day to current_date) then 'PROXIMA'
            else 'EN PLAZO' end as situacion,
       extract(year from f.fecha) as ejercicio, extract(month from f.fecha) as mes,
       (select count(*) from linea l where l.factura_id = f.id) as lineas,
       (select max(l.descuento) from linea l where l.factura_id = f.id) as descuento_maximo,
       (select sum(l.cantidad * l.precio) from linea l where l.factura_id = f.id) as bruto,
       iif(f.estado = 'C', 'Confirmada', iif(f.estado = 'E', 'Enviada', 'Borrador')) as estado,
       cast(f.observaciones as varchar(200)) as notas, upper(trim(c.email)) as email,
       v.nombre as vendedor, fp.descripcion as forma_pago_texto,
       datediff(day from f.fecha to coalesce(f.fecha_vencimiento, current_date)) as dias_plazo
from factura f
join cliente c on c.id = f.cliente_id
left join vendedor v on v.id = f.vendedor_id
left join forma_pago fp on fp.codigo = f.forma_pago
where f.anulada = 'N'
  and f.fecha >= ? and f.fecha <= ?   -- rango del informe
  and f.serie in ('A', 'B', 'R')
  and exists (select 1 from linea l where l.factura_id = f.id and l.cantidad <> 0)
  and c.nombre not like '%PRUEBAS%' and c.provincia is distinct from 'EXTRANJERO'
  and f.total > 0 and not exists (select 1 from pago p where p.factura_id = f.id
      and p.anulado = 'N' and p.importe >= f.total)
order by c.nombre, f.fecha desc, f.numero)";
