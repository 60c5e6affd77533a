/* The SELECT grammar. Bison makes a table-driven LALR(1) parser of it; the rule actions
   build the parse tree in the parser's node list. Token numbers are the lexer's codes. */

%code requires {
class TParserBaseObject;
class TSelectParser;
}

%code {
#include "data/parserselect/selectparser.h"

#include "base/exception.h"

#include <cstring>

// Both stacks hold 1024 entries on the C stack and never grow, so nothing needs freeing
// when an exception leaves the parse.
#define YYINITDEPTH 1024
#define YYMAXDEPTH 1024

namespace {

int SelectGrammar_lex(TParserBaseObject** value, TSelectParser* parser) {
    return parser->NextToken(value);
}

void SelectGrammar_error(TSelectParser*, const char* message) {
    // Bison's stack message is "memory exhausted"; everything else is a syntax error.
    if (std::strcmp(message, "memory exhausted") == 0)
        throw Exception(QStringLiteral("yyparse stack overflow"));
    throw Exception(QStringLiteral("syntax error"));
}

TParserObjectList* Single(TSelectParser* parser, TParserBaseObject* item) {
    auto* list = NewParserObject<TParserObjectList>(parser->NodeList());
    list->Add(item);
    return list;
}

TParserObjectList* Append(TParserBaseObject* list, TParserBaseObject* item) {
    auto* typed = static_cast<TParserObjectList*>(list);
    typed->Add(item);
    return typed;
}

// The entries of the right-hand list after those of the left-hand one.
TParserObjectList* Concat(TParserBaseObject* list, TParserBaseObject* more) {
    auto* typed = static_cast<TParserObjectList*>(list);
    typed->AddList(static_cast<TParserObjectList*>(more));
    return typed;
}

// A column of a WITH item's or derived table's column list: the name as alias, no column.
TSelectItem* NamedItem(TSelectParser* parser, TParserBaseObject* name) {
    return NewParserObject<TSelectItem>(parser->NodeList(), nullptr, name);
}

TSelectExpr* NewSelectExpr(TSelectParser* parser, TParserBaseObject* withList,
                           TParserBaseObject* querySpec) {
    return NewParserObject<TSelectExpr>(parser->NodeList(), withList, querySpec);
}

// A FROM entry as a one-entry list, ready to be joined to its neighbours.
TParserObjectList* NewTable(TSelectParser* parser, TParserBaseObject* selectExpr,
                            TParserBaseObject* name, TParserBaseObject* correlation,
                            TParserBaseObject* columns, TParserBaseObject* arguments) {
    return Single(parser, NewParserObject<TTablePrimary>(parser->NodeList(), parser->UserData(),
                                                         selectExpr, name, correlation, columns,
                                                         arguments));
}

} // namespace
}

%define api.pure full
%define api.prefix {SelectGrammar_}
%define api.token.prefix {TOK_}
%define api.value.type {TParserBaseObject*}
%param {TSelectParser* parser}
%expect 0

%token KW_ABS 257 KW_ACOS 258 KW_ALL 259 KW_ALTER 260 KW_AND 261 KW_AS 262 KW_ASC 263
%token KW_ASCII_CHAR 264 KW_ASCII_VAL 265 KW_ASIN 266 KW_ATAN 267 KW_ATAN2 268 KW_AVG 269
%token KW_BETWEEN 270 KW_BIGINT 271 KW_BIN_AND 272 KW_BIN_OR 273 KW_BIN_SHL 274 KW_BIN_SHR 275
%token KW_BIN_XOR 276 KW_BIT_LENGTH 277 KW_BLOB 278 KW_BOTH 279 KW_BY 280 KW_CASE 281
%token KW_CAST 282 KW_CEIL 283 KW_CHAR 284 KW_CHAR_LENGTH 285 KW_CHARACTER 286
%token KW_CHARACTER_LENGTH 287 KW_COALESCE 288 KW_COLLATE 289 KW_COLUMN 290 KW_CONCATENATE 291
%token KW_CONTAINING 292 KW_COS 293 KW_COSH 294 KW_COT 295 KW_COUNT 296 KW_CROSS 297
%token KW_CURRENT_CONNECTION 298 KW_CURRENT_DATE 299 KW_CURRENT_ROLE 300 KW_CURRENT_TIME 301
%token KW_CURRENT_TIMESTAMP 302 KW_CURRENT_TRANSACTION 303 KW_CURRENT_USER 304 KW_DATE 305
%token KW_DATEADD 306 KW_DATEDIFF 307 KW_DAY 308 KW_DB_KEY 309 KW_DEC 310 KW_DECIMAL_TYPE 311
%token KW_DECODE 312 KW_DELETING 313 KW_DESC 314 KW_DISTINCT 315 KW_DOUBLE 316 KW_ELSE 317
%token KW_END 318 KW_ESCAPE 319 KW_EXISTS 320 KW_EXP 321 KW_EXTRACT 322 KW_FIRST 323
%token KW_FLOAT 324 KW_FLOOR 325 KW_FOR 326 KW_FROM 327 KW_FULL 328 KW_GDSCODE 329 KW_GEN_ID 330
%token KW_GEN_UUID 331 KW_GROUP 332 KW_HASH 333 KW_HAVING 334 KW_HOUR 335 KW_IIF 336 KW_IN 337
%token KW_INDEX 338 KW_INNER 339 KW_INSERTING 340 KW_INT 341 KW_INTEGER_TYPE 342 KW_IS 343
%token KW_JOIN 344 KW_LAST 345 KW_LEADING 346 KW_LEFT 347 KW_LIKE 348 KW_LIST 349 KW_LN 350
%token KW_LOCK 351 KW_LOG 352 KW_LOG10 353 KW_LONG 354 KW_LOWER 355 KW_LPAD 356 KW_MAX 357
%token KW_MAXVALUE 358 KW_MERGE 359 KW_MILLISECOND 360 KW_MIN 361 KW_MINUTE 362 KW_MINVALUE 363
%token KW_MOD 364 KW_MONTH 365 KW_NATIONAL 366 KW_NATURAL 367 KW_NCHAR 368 KW_NEXT 369
%token KW_NOT 370 KW_NULL 371 KW_NULLIF 372 KW_NULLS 373 KW_NUMERIC 374 KW_OCTET_LENGTH 375
%token KW_OF 376 KW_ON 377 KW_OR 378 KW_ORDER 379 KW_OUTER 380 KW_OVERLAY 381 KW_PI 382
%token KW_PLACING 383 KW_PLAN 384 KW_POSITION 385 KW_POWER 386 KW_PRECISION 387 KW_RAND 388
%token KW_REAL 389 KW_RECURSIVE 390 KW_REPLACE 391 KW_REVERSE 392 KW_RIGHT 393 KW_ROUND 394
%token KW_ROW_COUNT 395 KW_ROWS 396 KW_RPAD 397 KW_SECOND 398 KW_SEGMENT 399 KW_SELECT 400
%token KW_SET 401 KW_SIGN 402 KW_SIN 403 KW_SINGULAR 404 KW_SINH 405 KW_SIZE 406 KW_SKIP 407
%token KW_SMALLINT 408 KW_SORT 409 KW_SQLCODE 410 KW_SQRT 411 KW_STARTING 412 KW_SUB_TYPE 413
%token KW_SUBSTRING 414 KW_SUM 415 KW_TAN 416 KW_TANH 417 KW_THEN 418 KW_TIME 419
%token KW_TIMESTAMP 420 KW_TO 421 KW_TRAILING 422 KW_TRIM 423 KW_TRUNC 424 KW_TYPE 425
%token KW_UNION 426 KW_UPDATING 427 KW_UPPER 428 KW_USER 429 KW_USING 430 KW_UPDATE 431
%token KW_VALUE 432 KW_VARCHAR 433 KW_VARYING 434 KW_WEEK 435 KW_WEEKDAY 436 KW_WHEN 437
%token KW_WHERE 438 KW_WITH 439 KW_YEAR 440 KW_YEARDAY 441
%token KW_EQL 442 KW_NEQ 443 KW_GTR 444 KW_LSS 445 KW_GEQ 446 KW_LEQ 447 KW_NOT_GTR 448
%token KW_NOT_LSS 449 KW_IDENTIFIER 450 KW_INTEGER 451 KW_DECIMAL 452 KW_INTRODUCER 453
%token KW_STRING 454 KW_VARIABLE 455

%left KW_OR
%left KW_AND
%precedence KW_NOT
%left '+' '-'
%left '*' '/'
%left KW_CONCATENATE
%precedence KW_COLLATE

%%

/* Statement and query structure */

select_statement
    : select_expr for_update_opt lock_opt semicolon_opt { parser->SetResult($1); }
    ;

for_update_opt
    : %empty { $$ = nullptr; }
    | KW_FOR KW_UPDATE { $$ = nullptr; }
    | KW_FOR KW_UPDATE KW_OF identifier_list { $$ = nullptr; }
    ;

lock_opt
    : %empty { $$ = nullptr; }
    | KW_WITH KW_LOCK { $$ = nullptr; }
    ;

semicolon_opt
    : %empty { $$ = nullptr; }
    | ';' { $$ = nullptr; }
    ;

/* column_select (IN, ALL) and column_singleton (a parenthesised value) have this form too */
select_expr
    : query_expression order_clause_opt rows_clause_opt { $$ = NewSelectExpr(parser, nullptr, $1); }
    | with_clause query_expression order_clause_opt rows_clause_opt
        { $$ = NewSelectExpr(parser, $1, $2); }
    ;

with_clause
    : KW_WITH with_list { $$ = $2; }
    | KW_WITH KW_RECURSIVE with_list { $$ = $3; }
    ;

with_list
    : with_item { $$ = Single(parser, $1); }
    | with_list ',' with_item { $$ = Append($1, $3); }
    ;

with_item
    : symbol_table_alias_name column_list_opt KW_AS '(' select_expr ')'
        { $$ = NewParserObject<TWithItem>(parser->NodeList(), $1, $2, $5); }
    ;

column_list_opt
    : %empty { $$ = nullptr; }
    | '(' column_list ')' { $$ = $2; }
    ;

column_list
    : identifier { $$ = Single(parser, NamedItem(parser, $1)); }
    | column_list ',' identifier { $$ = Append($1, NamedItem(parser, $3)); }
    ;

identifier_list
    : identifier { $$ = nullptr; }
    | identifier_list ',' identifier { $$ = nullptr; }
    ;

query_expression
    : query_spec
    | query_expression KW_UNION query_spec { $$ = $1; }
    | query_expression KW_UNION KW_DISTINCT query_spec { $$ = $1; }
    | query_expression KW_UNION KW_ALL query_spec { $$ = $1; }
    ;

query_spec
    : KW_SELECT first_skip_opt quantifier_opt select_list from_clause where_opt group_by_opt
      having_opt plan_opt { $$ = NewParserObject<TQuerySpec>(parser->NodeList(), $4, $5); }
    ;

first_skip_opt
    : %empty { $$ = nullptr; }
    | KW_FIRST limit { $$ = nullptr; }
    | KW_FIRST limit KW_SKIP limit { $$ = nullptr; }
    | KW_SKIP limit { $$ = nullptr; }
    ;

limit
    : KW_INTEGER { $$ = nullptr; }
    | '(' value ')' { $$ = nullptr; }
    | '?' { $$ = nullptr; }
    ;

quantifier_opt
    : %empty { $$ = nullptr; }
    | KW_DISTINCT { $$ = nullptr; }
    | KW_ALL { $$ = nullptr; }
    ;

select_list
    : '*' { $$ = nullptr; }
    | select_items
    ;

select_items
    : select_item { $$ = Single(parser, $1); }
    | select_items ',' select_item { $$ = Append($1, $3); }
    ;

select_item
    : value { $$ = NewParserObject<TSelectItem>(parser->NodeList(), $1, nullptr); }
    | value identifier { $$ = NewParserObject<TSelectItem>(parser->NodeList(), $1, $2); }
    | value KW_AS identifier { $$ = NewParserObject<TSelectItem>(parser->NodeList(), $1, $3); }
    ;

from_clause
    : KW_FROM table_references { $$ = $2; }
    ;

table_references
    : table_reference
    | table_references ',' table_reference { $$ = Concat($1, $3); }
    ;

table_reference
    : table_primary
    | joined_table
    ;

table_primary
    : identifier correlation_opt { $$ = NewTable(parser, nullptr, $1, $2, nullptr, nullptr); }
    | identifier '(' values ')' correlation_opt
        { $$ = NewTable(parser, nullptr, $1, $5, nullptr, $3); }
    | '(' select_expr ')' as_opt alias_opt column_list_opt
        { $$ = NewTable(parser, $2, nullptr, $5, $6, nullptr); }
    | '(' joined_table ')' { $$ = $2; }
    ;

correlation_opt
    : alias_opt
    | KW_AS symbol_table_alias_name { $$ = $2; }
    ;

as_opt
    : %empty { $$ = nullptr; }
    | KW_AS { $$ = nullptr; }
    ;

alias_opt
    : %empty { $$ = nullptr; }
    | symbol_table_alias_name
    ;

joined_table
    : table_reference KW_CROSS KW_JOIN table_primary { $$ = Concat($1, $4); }
    | table_reference KW_NATURAL join_type_opt KW_JOIN table_primary { $$ = Concat($1, $5); }
    | table_reference join_type_opt KW_JOIN table_reference join_condition
        { $$ = Concat($1, $4); }
    ;

join_type_opt
    : %empty { $$ = nullptr; }
    | KW_INNER { $$ = nullptr; }
    | KW_LEFT outer_opt { $$ = nullptr; }
    | KW_RIGHT outer_opt { $$ = nullptr; }
    | KW_FULL outer_opt { $$ = nullptr; }
    ;

outer_opt
    : %empty { $$ = nullptr; }
    | KW_OUTER { $$ = nullptr; }
    ;

join_condition
    : KW_ON search_condition { $$ = nullptr; }
    | KW_USING '(' identifier_list ')' { $$ = nullptr; }
    ;

where_opt
    : %empty { $$ = nullptr; }
    | KW_WHERE search_condition { $$ = nullptr; }
    ;

group_by_opt
    : %empty { $$ = nullptr; }
    | KW_GROUP KW_BY values { $$ = nullptr; }
    ;

having_opt
    : %empty { $$ = nullptr; }
    | KW_HAVING search_condition { $$ = nullptr; }
    ;

plan_opt
    : %empty { $$ = nullptr; }
    | KW_PLAN plan_expression { $$ = nullptr; }
    ;

order_clause_opt
    : %empty { $$ = nullptr; }
    | KW_ORDER KW_BY order_items { $$ = nullptr; }
    ;

order_items
    : order_item { $$ = nullptr; }
    | order_items ',' order_item { $$ = nullptr; }
    ;

order_item
    : value direction_opt nulls_opt { $$ = nullptr; }
    ;

direction_opt
    : %empty { $$ = nullptr; }
    | KW_ASC { $$ = nullptr; }
    | KW_DESC { $$ = nullptr; }
    ;

nulls_opt
    : %empty { $$ = nullptr; }
    | KW_NULLS KW_FIRST { $$ = nullptr; }
    | KW_NULLS KW_LAST { $$ = nullptr; }
    ;

rows_clause_opt
    : %empty { $$ = nullptr; }
    | KW_ROWS value { $$ = nullptr; }
    | KW_ROWS value KW_TO value { $$ = nullptr; }
    ;

plan_expression
    : plan_type_opt '(' plan_items ')' { $$ = nullptr; }
    ;

plan_type_opt
    : %empty { $$ = nullptr; }
    | KW_JOIN { $$ = nullptr; }
    | KW_SORT KW_MERGE { $$ = nullptr; }
    | KW_MERGE { $$ = nullptr; }
    | KW_SORT { $$ = nullptr; }
    ;

plan_items
    : plan_item { $$ = nullptr; }
    | plan_items ',' plan_item { $$ = nullptr; }
    ;

plan_item
    : plan_names KW_NATURAL { $$ = nullptr; }
    | plan_names KW_INDEX '(' identifier_list ')' { $$ = nullptr; }
    | plan_names KW_ORDER identifier { $$ = nullptr; }
    | plan_names KW_ORDER identifier KW_INDEX '(' identifier_list ')' { $$ = nullptr; }
    | plan_expression
    ;

plan_names
    : identifier { $$ = nullptr; }
    | plan_names identifier { $$ = nullptr; }
    ;

/* Values */

value
    : column_name
    | array_element { $$ = nullptr; }
    | function { $$ = nullptr; }
    | u_constant { $$ = nullptr; }
    | '?' { $$ = nullptr; }
    | variable
    | cast_specification { $$ = nullptr; }
    | case_expression { $$ = nullptr; }
    | next_value_expression { $$ = nullptr; }
    | udf { $$ = nullptr; }
    | '-' value { $$ = $2; }
    | '+' value { $$ = $2; }
    | value '+' value { $$ = nullptr; }
    | value '-' value { $$ = nullptr; }
    | value '*' value { $$ = nullptr; }
    | value '/' value { $$ = nullptr; }
    | value KW_CONCATENATE value { $$ = nullptr; }
    | value KW_COLLATE identifier { $$ = nullptr; }
    | '(' value ')' { $$ = $2; }
    | '(' select_expr ')' { $$ = $2; }
    | KW_USER { $$ = nullptr; }
    | KW_CURRENT_USER { $$ = nullptr; }
    | KW_CURRENT_ROLE { $$ = nullptr; }
    | internal_info { $$ = nullptr; }
    | KW_DB_KEY { $$ = nullptr; }
    | symbol_table_alias_name '.' KW_DB_KEY { $$ = nullptr; }
    | KW_VALUE { $$ = nullptr; }
    | datetime_value_expression { $$ = nullptr; }
    | KW_NULL { $$ = nullptr; }
    ;

values
    : value { $$ = Single(parser, $1); }
    | values ',' value { $$ = Append($1, $3); }
    ;

column_name
    : identifier { $$ = NewParserObject<TColumnName>(parser->NodeList(), nullptr, $1); }
    | symbol_table_alias_name '.' identifier
        { $$ = NewParserObject<TColumnName>(parser->NodeList(), $1, $3); }
    | symbol_table_alias_name '.' '*'
        { $$ = NewParserObject<TColumnName>(parser->NodeList(), $1, nullptr); }
    ;

array_element
    : column_name '[' values ']' { $$ = nullptr; }
    ;

u_constant
    : KW_INTEGER { $$ = nullptr; }
    | KW_DECIMAL { $$ = nullptr; }
    | sql_string { $$ = nullptr; }
    | KW_DATE KW_STRING { $$ = nullptr; }
    | KW_TIME KW_STRING { $$ = nullptr; }
    | KW_TIMESTAMP KW_STRING { $$ = nullptr; }
    ;

sql_string
    : KW_STRING { $$ = nullptr; }
    | KW_INTRODUCER KW_STRING { $$ = nullptr; }
    ;

variable
    : KW_VARIABLE { $$ = NewParserObject<TVariable>(parser->NodeList(), $1); }
    ;

internal_info
    : KW_CURRENT_CONNECTION { $$ = nullptr; }
    | KW_CURRENT_TRANSACTION { $$ = nullptr; }
    | KW_GDSCODE { $$ = nullptr; }
    | KW_SQLCODE { $$ = nullptr; }
    | KW_ROW_COUNT { $$ = nullptr; }
    ;

datetime_value_expression
    : KW_CURRENT_DATE { $$ = nullptr; }
    | KW_CURRENT_TIME precision_opt { $$ = nullptr; }
    | KW_CURRENT_TIMESTAMP precision_opt { $$ = nullptr; }
    ;

precision_opt
    : %empty { $$ = nullptr; }
    | '(' KW_INTEGER ')' { $$ = nullptr; }
    ;

symbol_table_alias_name
    : identifier
    ;

identifier
    : KW_IDENTIFIER
    ;

/* Functions */

function
    : aggregate { $$ = nullptr; }
    | numeric_function { $$ = nullptr; }
    | string_function { $$ = nullptr; }
    | system_function { $$ = nullptr; }
    ;

aggregate
    : KW_COUNT '(' '*' ')' { $$ = nullptr; }
    | KW_COUNT '(' aggregate_argument ')' { $$ = nullptr; }
    | aggregate_name '(' aggregate_argument ')' { $$ = nullptr; }
    | KW_LIST '(' quantifier_opt value ')' { $$ = nullptr; }
    | KW_LIST '(' quantifier_opt value ',' list_delimiter ')' { $$ = nullptr; }
    ;

aggregate_argument
    : value { $$ = nullptr; }
    | KW_ALL value { $$ = nullptr; }
    | KW_DISTINCT value { $$ = nullptr; }
    ;

aggregate_name
    : KW_SUM { $$ = nullptr; }
    | KW_AVG { $$ = nullptr; }
    | KW_MIN { $$ = nullptr; }
    | KW_MAX { $$ = nullptr; }
    ;

list_delimiter
    : sql_string { $$ = nullptr; }
    | '?' { $$ = nullptr; }
    | variable { $$ = nullptr; }
    ;

numeric_function
    : KW_EXTRACT '(' timestamp_part KW_FROM value ')' { $$ = nullptr; }
    | length_name '(' value ')' { $$ = nullptr; }
    ;

length_name
    : KW_BIT_LENGTH { $$ = nullptr; }
    | KW_CHAR_LENGTH { $$ = nullptr; }
    | KW_CHARACTER_LENGTH { $$ = nullptr; }
    | KW_OCTET_LENGTH { $$ = nullptr; }
    ;

string_function
    : KW_SUBSTRING '(' value KW_FROM value ')' { $$ = nullptr; }
    | KW_SUBSTRING '(' value KW_FROM value KW_FOR value ')' { $$ = nullptr; }
    | KW_TRIM '(' trim_side value KW_FROM value ')' { $$ = nullptr; }
    | KW_TRIM '(' value KW_FROM value ')' { $$ = nullptr; }
    | KW_TRIM '(' trim_side KW_FROM value ')' { $$ = nullptr; }
    | KW_TRIM '(' value ')' { $$ = nullptr; }
    | KW_UPPER '(' value ')' { $$ = nullptr; }
    | KW_LOWER '(' value ')' { $$ = nullptr; }
    ;

trim_side
    : KW_BOTH { $$ = nullptr; }
    | KW_TRAILING { $$ = nullptr; }
    | KW_LEADING { $$ = nullptr; }
    ;

system_function
    : function_name '(' ')' { $$ = nullptr; }
    | function_name '(' values ')' { $$ = nullptr; }
    | KW_DATEADD '(' value timestamp_part KW_TO value ')' { $$ = nullptr; }
    | KW_DATEADD '(' timestamp_part ',' value ',' value ')' { $$ = nullptr; }
    | KW_DATEDIFF '(' timestamp_part KW_FROM value KW_TO value ')' { $$ = nullptr; }
    | KW_DATEDIFF '(' timestamp_part ',' value ',' value ')' { $$ = nullptr; }
    | KW_OVERLAY '(' value KW_PLACING value KW_FROM value ')' { $$ = nullptr; }
    | KW_OVERLAY '(' value KW_PLACING value KW_FROM value KW_FOR value ')' { $$ = nullptr; }
    | KW_POSITION '(' value KW_IN value ')' { $$ = nullptr; }
    ;

function_name
    : KW_ABS | KW_ACOS | KW_ASCII_CHAR | KW_ASCII_VAL | KW_ASIN | KW_ATAN | KW_ATAN2
    | KW_BIN_AND | KW_BIN_OR | KW_BIN_SHL | KW_BIN_SHR | KW_BIN_XOR | KW_CEIL | KW_COS
    | KW_COSH | KW_COT | KW_EXP | KW_FLOOR | KW_GEN_UUID | KW_HASH | KW_LEFT | KW_LN | KW_LOG
    | KW_LOG10 | KW_LPAD | KW_MAXVALUE | KW_MINVALUE | KW_MOD | KW_PI | KW_POWER | KW_RAND
    | KW_REPLACE | KW_REVERSE | KW_RIGHT | KW_ROUND | KW_RPAD | KW_SIGN | KW_SIN | KW_SINH
    | KW_SQRT | KW_TAN | KW_TANH | KW_TRUNC
    ;

timestamp_part
    : KW_YEAR | KW_MONTH | KW_DAY | KW_HOUR | KW_MINUTE | KW_SECOND | KW_MILLISECOND | KW_WEEK
    | KW_WEEKDAY | KW_YEARDAY
    ;

udf
    : identifier '(' values ')' { $$ = nullptr; }
    | identifier '(' ')' { $$ = nullptr; }
    ;

cast_specification
    : KW_CAST '(' value KW_AS data_type ')' { $$ = nullptr; }
    ;

case_expression
    : KW_NULLIF '(' value ',' value ')' { $$ = nullptr; }
    | KW_IIF '(' search_condition ',' value ',' value ')' { $$ = nullptr; }
    | KW_COALESCE '(' value ',' values ')' { $$ = nullptr; }
    | KW_DECODE '(' value ',' decode_pairs ')' { $$ = nullptr; }
    | KW_DECODE '(' value ',' decode_pairs ',' value ')' { $$ = nullptr; }
    | KW_CASE value simple_whens else_opt KW_END { $$ = nullptr; }
    | KW_CASE searched_whens else_opt KW_END { $$ = nullptr; }
    ;

decode_pairs
    : value ',' value { $$ = nullptr; }
    | decode_pairs ',' value ',' value { $$ = nullptr; }
    ;

simple_whens
    : KW_WHEN value KW_THEN value { $$ = nullptr; }
    | simple_whens KW_WHEN value KW_THEN value { $$ = nullptr; }
    ;

searched_whens
    : KW_WHEN search_condition KW_THEN value { $$ = nullptr; }
    | searched_whens KW_WHEN search_condition KW_THEN value { $$ = nullptr; }
    ;

else_opt
    : %empty { $$ = nullptr; }
    | KW_ELSE value { $$ = nullptr; }
    ;

next_value_expression
    : KW_NEXT KW_VALUE KW_FOR identifier { $$ = nullptr; }
    | KW_GEN_ID '(' identifier ',' value ')' { $$ = nullptr; }
    ;

/* Data types */

data_type
    : simple_type { $$ = nullptr; }
    | array_type { $$ = nullptr; }
    | KW_TYPE KW_OF identifier { $$ = nullptr; }
    | identifier { $$ = nullptr; }
    ;

simple_type
    : plain_type { $$ = nullptr; }
    | national_character_type { $$ = nullptr; }
    | character_type charset_opt { $$ = nullptr; }
    | blob_type { $$ = nullptr; }
    ;

/* the simple types that take array bounds directly */
plain_type
    : KW_BIGINT { $$ = nullptr; }
    | KW_INTEGER_TYPE { $$ = nullptr; }
    | KW_INT { $$ = nullptr; }
    | KW_SMALLINT { $$ = nullptr; }
    | KW_DATE { $$ = nullptr; }
    | KW_TIME { $$ = nullptr; }
    | KW_TIMESTAMP { $$ = nullptr; }
    | KW_NUMERIC scale_opt { $$ = nullptr; }
    | KW_DECIMAL_TYPE scale_opt { $$ = nullptr; }
    | KW_DEC scale_opt { $$ = nullptr; }
    | KW_FLOAT precision_opt { $$ = nullptr; }
    | KW_LONG KW_FLOAT precision_opt { $$ = nullptr; }
    | KW_REAL { $$ = nullptr; }
    | KW_DOUBLE KW_PRECISION { $$ = nullptr; }
    ;

scale_opt
    : %empty { $$ = nullptr; }
    | '(' signed_integer ')' { $$ = nullptr; }
    | '(' signed_integer ',' signed_integer ')' { $$ = nullptr; }
    ;

signed_integer
    : KW_INTEGER { $$ = nullptr; }
    | '-' KW_INTEGER { $$ = nullptr; }
    ;

national_character_type
    : national_name { $$ = nullptr; }
    | national_name '(' KW_INTEGER ')' { $$ = nullptr; }
    | national_name KW_VARYING '(' KW_INTEGER ')' { $$ = nullptr; }
    ;

national_name
    : KW_NCHAR { $$ = nullptr; }
    | KW_NATIONAL KW_CHARACTER { $$ = nullptr; }
    | KW_NATIONAL KW_CHAR { $$ = nullptr; }
    ;

character_type
    : fixed_character_name { $$ = nullptr; }
    | fixed_character_name '(' KW_INTEGER ')' { $$ = nullptr; }
    | KW_VARCHAR '(' KW_INTEGER ')' { $$ = nullptr; }
    | fixed_character_name KW_VARYING '(' KW_INTEGER ')' { $$ = nullptr; }
    ;

fixed_character_name
    : KW_CHARACTER { $$ = nullptr; }
    | KW_CHAR { $$ = nullptr; }
    ;

charset_opt
    : %empty { $$ = nullptr; }
    | KW_CHARACTER KW_SET identifier { $$ = nullptr; }
    ;

blob_type
    : KW_BLOB blob_subtype_opt blob_segment_opt charset_opt { $$ = nullptr; }
    | KW_BLOB '(' KW_INTEGER ')' { $$ = nullptr; }
    | KW_BLOB '(' KW_INTEGER ',' signed_integer ')' { $$ = nullptr; }
    | KW_BLOB '(' ',' signed_integer ')' { $$ = nullptr; }
    ;

blob_subtype_opt
    : %empty { $$ = nullptr; }
    | KW_SUB_TYPE signed_integer { $$ = nullptr; }
    | KW_SUB_TYPE identifier { $$ = nullptr; }
    ;

blob_segment_opt
    : %empty { $$ = nullptr; }
    | KW_SEGMENT KW_SIZE KW_INTEGER { $$ = nullptr; }
    ;

array_type
    : plain_type '[' array_bounds ']' { $$ = nullptr; }
    | national_character_type '[' array_bounds ']' { $$ = nullptr; }
    | character_type '[' array_bounds ']' charset_opt { $$ = nullptr; }
    ;

array_bounds
    : array_bound { $$ = nullptr; }
    | array_bounds ',' array_bound { $$ = nullptr; }
    ;

array_bound
    : signed_integer { $$ = nullptr; }
    | signed_integer ':' signed_integer { $$ = nullptr; }
    ;

/* Conditions */

search_condition
    : predicate { $$ = nullptr; }
    | search_condition KW_OR search_condition { $$ = nullptr; }
    | search_condition KW_AND search_condition { $$ = nullptr; }
    | KW_NOT search_condition { $$ = nullptr; }
    ;

predicate
    : value comparison_operator value { $$ = nullptr; }
    | value KW_IS KW_DISTINCT KW_FROM value { $$ = nullptr; }
    | value KW_IS KW_NOT KW_DISTINCT KW_FROM value { $$ = nullptr; }
    | value comparison_operator KW_ALL '(' select_expr ')' { $$ = nullptr; }
    | value KW_BETWEEN value KW_AND value { $$ = nullptr; }
    | value KW_NOT KW_BETWEEN value KW_AND value { $$ = nullptr; }
    | value KW_LIKE value escape_opt { $$ = nullptr; }
    | value KW_NOT KW_LIKE value escape_opt { $$ = nullptr; }
    | value KW_IN '(' select_expr ')' { $$ = nullptr; }
    | value KW_NOT KW_IN '(' select_expr ')' { $$ = nullptr; }
    | value KW_IN '(' values ')' { $$ = nullptr; }
    | value KW_NOT KW_IN '(' values ')' { $$ = nullptr; }
    | value KW_IS KW_NULL { $$ = nullptr; }
    | value KW_IS KW_NOT KW_NULL { $$ = nullptr; }
    | KW_EXISTS '(' select_expr ')' { $$ = nullptr; }
    | KW_SINGULAR '(' select_expr ')' { $$ = nullptr; }
    | value KW_CONTAINING value { $$ = nullptr; }
    | value KW_NOT KW_CONTAINING value { $$ = nullptr; }
    | value KW_STARTING value { $$ = nullptr; }
    | value KW_STARTING KW_WITH value { $$ = nullptr; }
    | value KW_NOT KW_STARTING value { $$ = nullptr; }
    | value KW_NOT KW_STARTING KW_WITH value { $$ = nullptr; }
    | KW_INSERTING { $$ = nullptr; }
    | KW_UPDATING { $$ = nullptr; }
    | KW_DELETING { $$ = nullptr; }
    | '(' search_condition ')' { $$ = nullptr; }
    ;

comparison_operator
    : KW_EQL | KW_LSS | KW_GTR | KW_GEQ | KW_LEQ | KW_NOT_GTR | KW_NOT_LSS | KW_NEQ
    ;

escape_opt
    : %empty { $$ = nullptr; }
    | KW_ESCAPE value { $$ = nullptr; }
    ;

%%


// The grammar's token numbers are the lexer's codes.
#define VEX_CHECK_KEYWORD(name) static_assert(int(TOK_KW_##name) == KW_##name);
#define VEX_CHECK_RENAMED(name, code) static_assert(int(TOK_##code) == code);
VEX_SELECT_KEYWORDS(VEX_CHECK_KEYWORD, VEX_CHECK_RENAMED)
#undef VEX_CHECK_KEYWORD
#undef VEX_CHECK_RENAMED
static_assert(int(TOK_KW_EQL) == KW_EQL && int(TOK_KW_NEQ) == KW_NEQ && int(TOK_KW_GTR) == KW_GTR);
static_assert(int(TOK_KW_LSS) == KW_LSS && int(TOK_KW_GEQ) == KW_GEQ && int(TOK_KW_LEQ) == KW_LEQ);
static_assert(int(TOK_KW_NOT_GTR) == KW_NOT_GTR && int(TOK_KW_NOT_LSS) == KW_NOT_LSS);
static_assert(int(TOK_KW_IDENTIFIER) == KW_IDENTIFIER && int(TOK_KW_INTEGER) == KW_INTEGER);
static_assert(int(TOK_KW_DECIMAL) == KW_DECIMAL && int(TOK_KW_INTRODUCER) == KW_INTRODUCER);
static_assert(int(TOK_KW_STRING) == KW_STRING && int(TOK_KW_VARIABLE) == KW_VARIABLE);

int RunSelectGrammar(TSelectParser* parser) {
    return yyparse(parser);
}
