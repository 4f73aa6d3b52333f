#include "pgfunctions.h"

namespace db::pg {

QString serverFunctionsMark() { return QStringLiteral("vlbrk server functions %1").arg(ServerFunctionsVersion); }

namespace {

// Each entry one statement. Names of the server's own are qualified, so that the program's
// functions and operators (first in the search path) never call themselves by mistake.
const char* const Statements[] = {
    "CREATE SCHEMA IF NOT EXISTS vlbrk",

    // The program's column types: a date and time to the second, money with four decimals,
    // yes/no as 0 and 1.
    "DO $$ BEGIN CREATE DOMAIN vlbrk.datetime AS timestamp(0) without time zone; "
    "EXCEPTION WHEN duplicate_object THEN NULL; END $$",
    "DO $$ BEGIN CREATE DOMAIN vlbrk.currency AS numeric(19,4); EXCEPTION WHEN duplicate_object THEN NULL; END $$",
    "DO $$ BEGIN CREATE DOMAIN vlbrk.yesno AS integer; EXCEPTION WHEN duplicate_object THEN NULL; END $$",

    // Text ordered without regard to letter case, Ё with Е: such texts are equal, in the order,
    // in groups and in unique keys.
    "DO $$ BEGIN CREATE COLLATION vlbrk.unocase (provider = icu, locale = 'und-u-ks-level1', deterministic = false); "
    "EXCEPTION WHEN duplicate_object THEN NULL; END $$",

    // Text as searches compare it: lower case, Ё as Е.
    "CREATE OR REPLACE FUNCTION vlbrk.unofold(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.translate(pg_catalog.lower($1 COLLATE \"und-x-icu\"), 'ё', 'е') $$",
    "CREATE OR REPLACE FUNCTION vlbrk.uno_eq(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT (vlbrk.unofold($1) COLLATE \"C\") OPERATOR(pg_catalog.=) (vlbrk.unofold($2) COLLATE \"C\") $$",
    "CREATE OR REPLACE FUNCTION vlbrk.uno_ne(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT (vlbrk.unofold($1) COLLATE \"C\") OPERATOR(pg_catalog.<>) (vlbrk.unofold($2) COLLATE \"C\") $$",
    "CREATE OR REPLACE FUNCTION vlbrk.uno_like(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT (vlbrk.unofold($1) COLLATE \"C\") OPERATOR(pg_catalog.~~) (vlbrk.unofold($2) COLLATE \"C\") $$",
    "CREATE OR REPLACE FUNCTION vlbrk.uno_notlike(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT (vlbrk.unofold($1) COLLATE \"C\") OPERATOR(pg_catalog.!~~) (vlbrk.unofold($2) COLLATE \"C\") $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.= (FUNCTION = vlbrk.uno_eq, LEFTARG = text, RIGHTARG = text, "
    "COMMUTATOR = OPERATOR(vlbrk.=), NEGATOR = OPERATOR(vlbrk.<>), RESTRICT = eqsel, JOIN = eqjoinsel); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.<> (FUNCTION = vlbrk.uno_ne, LEFTARG = text, RIGHTARG = text, "
    "COMMUTATOR = OPERATOR(vlbrk.<>), NEGATOR = OPERATOR(vlbrk.=), RESTRICT = neqsel, JOIN = neqjoinsel); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.~~ (FUNCTION = vlbrk.uno_like, LEFTARG = text, RIGHTARG = text, "
    "NEGATOR = OPERATOR(vlbrk.!~~), RESTRICT = likesel, JOIN = likejoinsel); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.!~~ (FUNCTION = vlbrk.uno_notlike, LEFTARG = text, RIGHTARG = text, "
    "NEGATOR = OPERATOR(vlbrk.~~), RESTRICT = nlikesel, JOIN = nlikejoinsel); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",

    // A number compared with LIKE is compared as its text, as on the file (Dvc.SubDiv LIKE :p).
    "CREATE OR REPLACE FUNCTION vlbrk.number_like(bigint, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.uno_like($1::text, $2) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.number_notlike(bigint, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT vlbrk.uno_notlike($1::text, $2) $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.~~ (FUNCTION = vlbrk.number_like, LEFTARG = bigint, RIGHTARG = text, "
    "NEGATOR = OPERATOR(vlbrk.!~~)); EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.!~~ (FUNCTION = vlbrk.number_notlike, LEFTARG = bigint, RIGHTARG = text, "
    "NEGATOR = OPERATOR(vlbrk.~~)); EXCEPTION WHEN duplicate_function THEN NULL; END $$",

    // A REAL or money joined to a text shows as the file writes a REAL: 15 significant digits,
    // ".0" on a whole number (1200.0, not the column's 1200.0000); a whole numeric without
    // decimals (a sum of keys) stays a whole number.
    "CREATE OR REPLACE FUNCTION vlbrk.realtext(double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN $1 IS NULL THEN NULL WHEN $1 = 0 THEN '0.0' "
    "WHEN pg_catalog.abs($1) < 1e-4 OR pg_catalog.abs($1) >= 1e15 OR $1 <> $1 THEN $1::text "
    "ELSE (SELECT CASE WHEN pg_catalog.strpos(t, '.') = 0 THEN t || '.0' "
    "WHEN pg_catalog.rtrim(t, '0') LIKE '%.' THEN pg_catalog.rtrim(t, '0') || '0' ELSE pg_catalog.rtrim(t, '0') END "
    "FROM (SELECT pg_catalog.round($1::numeric, 14 - pg_catalog.floor(pg_catalog.log(pg_catalog.abs($1)))::integer)::text "
    "AS t) AS x) END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.numbertext(numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN pg_catalog.scale($1) = 0 THEN $1::text ELSE vlbrk.realtext($1::double precision) END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.real_cat(double precision, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT vlbrk.realtext($1) OPERATOR(pg_catalog.||) $2 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cat_real(text, double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT $1 OPERATOR(pg_catalog.||) vlbrk.realtext($2) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.number_cat(numeric, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT vlbrk.numbertext($1) OPERATOR(pg_catalog.||) $2 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cat_number(text, numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT $1 OPERATOR(pg_catalog.||) vlbrk.numbertext($2) $$",
    // Whole numbers keep the server's own joining (without these they would be taken as REAL).
    "CREATE OR REPLACE FUNCTION vlbrk.whole_cat(bigint, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT $1::text OPERATOR(pg_catalog.||) $2 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cat_whole(text, bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT $1 OPERATOR(pg_catalog.||) $2::text $$",
    "CREATE OR REPLACE FUNCTION vlbrk.whole_cat(integer, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT $1::text OPERATOR(pg_catalog.||) $2 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cat_whole(text, integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT $1 OPERATOR(pg_catalog.||) $2::text $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.|| (FUNCTION = vlbrk.whole_cat, LEFTARG = bigint, RIGHTARG = text); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.|| (FUNCTION = vlbrk.cat_whole, LEFTARG = text, RIGHTARG = bigint); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.|| (FUNCTION = vlbrk.whole_cat, LEFTARG = integer, RIGHTARG = text); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.|| (FUNCTION = vlbrk.cat_whole, LEFTARG = text, RIGHTARG = integer); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.|| (FUNCTION = vlbrk.real_cat, LEFTARG = double precision, RIGHTARG = text); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.|| (FUNCTION = vlbrk.cat_real, LEFTARG = text, RIGHTARG = double precision); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.|| (FUNCTION = vlbrk.number_cat, LEFTARG = numeric, RIGHTARG = text); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",
    "DO $$ BEGIN CREATE OPERATOR vlbrk.|| (FUNCTION = vlbrk.cat_number, LEFTARG = text, RIGHTARG = numeric); "
    "EXCEPTION WHEN duplicate_function THEN NULL; END $$",

    // Group_Concat(value[, separator]): the values that are not Null as one text, "," between.
    "CREATE OR REPLACE FUNCTION vlbrk.concat_step(text, anyelement, text) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT CASE WHEN $2 IS NULL THEN $1 WHEN $1 IS NULL THEN $2::text ELSE $1 || $3 || $2::text END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.concat_step(text, anyelement) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT vlbrk.concat_step($1, $2, ',') $$",
    "CREATE OR REPLACE AGGREGATE vlbrk.group_concat(anyelement, text) (SFUNC = vlbrk.concat_step, STYPE = text)",
    "CREATE OR REPLACE AGGREGATE vlbrk.group_concat(anyelement) (SFUNC = vlbrk.concat_step, STYPE = text)",

    // IIf: Null is false, a number is true unless 0, a text when it says "true" or is a number not 0.
    "CREATE OR REPLACE FUNCTION vlbrk.iif(boolean, anycompatible, anycompatible) RETURNS anycompatible "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN $1 THEN $2 ELSE $3 END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.iif(double precision, anycompatible, anycompatible) RETURNS anycompatible "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.truthy(text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN $1 IS NULL THEN false WHEN pg_catalog.btrim($1) ~* '^true$' THEN true "
    "WHEN pg_catalog.btrim($1) ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$' "
    "THEN pg_catalog.btrim($1)::double precision <> 0 ELSE false END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.iif(text, anycompatible, anycompatible) RETURNS anycompatible "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN vlbrk.truthy($1) THEN $2 ELSE $3 END $$",

    // Nz, IFNULL.
    "CREATE OR REPLACE FUNCTION vlbrk.nz(anycompatible, anycompatible) RETURNS anycompatible "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, $2) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.nz(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT coalesce($1, '') $$",
    // A number or date with a text for its Null (a filter's Nz(Dvc.SubDiv, '') LIKE :p) is a text.
    "CREATE OR REPLACE FUNCTION vlbrk.nz(text, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT coalesce($1, $2) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.nz(integer, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT coalesce($1::text, $2) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.nz(bigint, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT coalesce($1::text, $2) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.nz(double precision, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT coalesce($1::text, $2) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.nz(numeric, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT coalesce($1::text, $2) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.nz(anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT $1 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.ifnull(anycompatible, anycompatible) RETURNS anycompatible "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, $2) $$",

    // Round: ties to the even digit, decided on the decimal a double shows (its 15 digits, as a
    // double's cast to numeric gives them). The forms for each type of value and of places are
    // made below.
    "CREATE OR REPLACE FUNCTION vlbrk.round_half_even(numeric, integer) RETURNS numeric "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN pg_catalog.abs($1 - t) * 2 = u "
    "THEN t + CASE WHEN pg_catalog.mod(pg_catalog.div(t, u), 2) <> 0 THEN pg_catalog.sign($1) * u ELSE 0 END "
    "ELSE pg_catalog.round($1, $2) END "
    "FROM (SELECT pg_catalog.trunc($1, $2) AS t, ('1e' || (-$2)::text)::numeric AS u) AS x $$",
    // The places as the file takes any number: whole towards zero, at most 400 either way (past
    // what a double shows, more change nothing).
    "CREATE OR REPLACE FUNCTION vlbrk.places(numeric) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT greatest(-400, least(400, pg_catalog.trunc($1)))::integer $$",
    "CREATE OR REPLACE FUNCTION vlbrk.places(double precision) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN $1 = 'NaN'::double precision THEN 0 "
    "ELSE greatest(-400, least(400, pg_catalog.trunc($1)))::integer END $$",
    // A double rounded; none for an infinity or a result past the largest double.
    "CREATE OR REPLACE FUNCTION vlbrk.round_double(double precision, integer) RETURNS double precision "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN pg_catalog.abs(r) < 1.7976931348623158e308 THEN r::double precision END "
    "FROM (SELECT CASE WHEN $1 IN ('Infinity'::double precision, '-Infinity'::double precision, 'NaN'::double precision) "
    "THEN NULL ELSE vlbrk.round_half_even($1::numeric, $2) END AS r) AS x $$",
    // A number as the double the file holds for it: none beyond the doubles, 0 below the least.
    "CREATE OR REPLACE FUNCTION vlbrk.as_double(numeric) RETURNS double precision "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN pg_catalog.abs($1) >= 1.7976931348623158e308 THEN NULL "
    "WHEN pg_catalog.abs($1) < 2.4703282292062328e-324 THEN 0::double precision ELSE $1::double precision END $$",
    // A whole number as a 64-bit integer, Null beyond them.
    "CREATE OR REPLACE FUNCTION vlbrk.whole(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN $1 >= -9223372036854775808::double precision AND $1 < 9223372036854775808::double precision "
    "THEN $1::bigint END $$",
    // Earlier sets gave the numeric forms a numeric result; the file gives a double.
    "DROP FUNCTION IF EXISTS vlbrk.round(numeric, integer)",
    "DROP FUNCTION IF EXISTS vlbrk.round(numeric)",
};

// After the forms of Round, which these call.
const char* const AfterRound[] = {
    // Int (down), Fix (towards 0), CLng (to the nearest, ties to even).
    "CREATE OR REPLACE FUNCTION vlbrk.\"int\"(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.whole(pg_catalog.floor($1)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.\"int\"(bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.\"int\"(integer) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT $1::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.fix(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.whole(pg_catalog.trunc($1)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.fix(bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.fix(integer) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT $1::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.clng(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.whole(vlbrk.round($1, 0)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.clng(bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.clng(integer) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT $1::bigint $$",
    // CAST(x AS INTEGER) as the file reads it: a fraction cut toward zero, a text's leading whole
    // number (spaces before it skipped), 0 for a text without one, the 64-bit limits for a
    // number beyond them; a date by its text (its year).
    "CREATE OR REPLACE FUNCTION vlbrk.clamp_integer(numeric) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.trunc(GREATEST(LEAST($1, 9223372036854775807), -9223372036854775808))::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_integer(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN $1 IS NOT NULL THEN vlbrk.clamp_integer(COALESCE(pg_catalog.substring($1, "
    "'^[[:space:]]*([+-]?[0-9]+)'), '0')::numeric) END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_integer(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT CASE WHEN $1 <> $1 THEN 0 WHEN $1 >= 9.3e18 THEN 9223372036854775807 "
    "WHEN $1 <= -9.3e18 THEN -9223372036854775808 ELSE vlbrk.clamp_integer($1::numeric) END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_integer(numeric) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.clamp_integer($1) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_integer(bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT $1 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_integer(integer) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT $1::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_integer(timestamp without time zone) RETURNS bigint LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT vlbrk.cast_integer($1::text) $$",
    // CAST(x AS REAL) alike: a text's leading number, 0 for a text without one.
    "CREATE OR REPLACE FUNCTION vlbrk.cast_real(text) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT CASE WHEN $1 IS NOT NULL THEN COALESCE(pg_catalog.substring($1, "
    "'^[[:space:]]*([+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?)'), '0')::double precision END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_real(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT $1 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_real(numeric) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT vlbrk.as_double($1) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_real(bigint) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT $1::double precision $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_real(integer) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT $1::double precision $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cast_real(timestamp without time zone) RETURNS double precision LANGUAGE sql "
    "IMMUTABLE PARALLEL SAFE AS $$ SELECT vlbrk.cast_real($1::text) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cdbl(double precision) RETURNS double precision "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.ccur(double precision) RETURNS double precision "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vlbrk.round($1, 4) $$",

    // CStr: a number as its 15 digits show it, a date as stored.
    "CREATE OR REPLACE FUNCTION vlbrk.cstr(double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN $1 IS NULL THEN NULL WHEN $1 <> 0 AND (pg_catalog.abs($1) >= 1e15 OR pg_catalog.abs($1) < 1e-4) "
    "THEN $1::text ELSE ($1::numeric)::text END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cstr(bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT $1::text $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cstr(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$",
    "CREATE OR REPLACE FUNCTION vlbrk.cstr(timestamp without time zone) RETURNS text "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.to_char($1, 'YYYY-MM-DD HH24:MI:SS') $$",

    // Texts.
    "CREATE OR REPLACE FUNCTION vlbrk.ucase(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.upper($1 COLLATE \"und-x-icu\") $$",
    "CREATE OR REPLACE FUNCTION vlbrk.lcase(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.lower($1 COLLATE \"und-x-icu\") $$",
    "CREATE OR REPLACE FUNCTION vlbrk.len(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.char_length($1)::bigint $$",
    // Places and lengths come as any whole number (InStr and Len give bigint); past the texts'
    // size they are the size.
    "CREATE OR REPLACE FUNCTION vlbrk.text_place(bigint, bigint) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT LEAST(GREATEST($2, $1), 1073741824)::integer $$",
    "DROP FUNCTION IF EXISTS vlbrk.mid(text, integer)",
    "DROP FUNCTION IF EXISTS vlbrk.mid(text, integer, integer)",
    "DROP FUNCTION IF EXISTS vlbrk.instr(integer, text, text)",
    "CREATE OR REPLACE FUNCTION vlbrk.left(text, bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.left($1, vlbrk.text_place($2, 0)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.right(text, bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.right($1, vlbrk.text_place($2, 0)) $$",
    // The server's own left and right (text, integer) would take a place below 0 from the end.
    "CREATE OR REPLACE FUNCTION vlbrk.left(text, integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.left($1, $2::bigint) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.right(text, integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.right($1, $2::bigint) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.mid(text, bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.substr($1, vlbrk.text_place($2, 1)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.mid(text, bigint, bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.substr($1, vlbrk.text_place($2, 1), vlbrk.text_place($3, 0)) $$",
    // InStr([start,] text, sought): the 1-based place ignoring letter case, 0 when absent.
    "CREATE OR REPLACE FUNCTION vlbrk.instr(text, text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT pg_catalog.strpos(pg_catalog.lower($1 COLLATE \"und-x-icu\"), pg_catalog.lower($2 COLLATE "
    "\"und-x-icu\"))::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.instr(bigint, text, text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT CASE WHEN $1 IS NULL OR $2 IS NULL OR $3 IS NULL THEN NULL "
    "WHEN GREATEST(1, $1) > pg_catalog.char_length($2) + 1 THEN 0 "
    "ELSE (SELECT CASE WHEN p = 0 THEN 0 ELSE p + GREATEST(1, $1) - 1 END FROM (SELECT "
    "pg_catalog.strpos(pg_catalog.lower(pg_catalog.substr($2, vlbrk.text_place($1, 1)) COLLATE \"und-x-icu\"), "
    "pg_catalog.lower($3 COLLATE \"und-x-icu\"))::bigint AS p) AS x) END $$",

    // Dates: the parts of a date, the day of a date; a text date read as the file stores them.
    "CREATE OR REPLACE FUNCTION vlbrk.to_datetime(text) RETURNS timestamp(0) without time zone LANGUAGE plpgsql "
    "IMMUTABLE PARALLEL SAFE AS $$ BEGIN RETURN $1::timestamp(0) without time zone; "
    "EXCEPTION WHEN others THEN RETURN NULL; END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.year(timestamp without time zone) RETURNS bigint LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT pg_catalog.date_part('year', $1)::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.month(timestamp without time zone) RETURNS bigint LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT pg_catalog.date_part('month', $1)::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.day(timestamp without time zone) RETURNS bigint LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT pg_catalog.date_part('day', $1)::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.hour(timestamp without time zone) RETURNS bigint LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT pg_catalog.date_part('hour', $1)::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.minute(timestamp without time zone) RETURNS bigint LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT pg_catalog.date_part('minute', $1)::bigint $$",
    "CREATE OR REPLACE FUNCTION vlbrk.year(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.year(vlbrk.to_datetime($1)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.month(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.month(vlbrk.to_datetime($1)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.day(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.day(vlbrk.to_datetime($1)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.hour(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.hour(vlbrk.to_datetime($1)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.minute(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
    "$$ SELECT vlbrk.minute(vlbrk.to_datetime($1)) $$",
    "CREATE OR REPLACE FUNCTION vlbrk.datevalue(timestamp without time zone) RETURNS timestamp(0) without time zone "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.date_trunc('day', $1)::timestamp(0) without time zone $$",
    "CREATE OR REPLACE FUNCTION vlbrk.datevalue(text) RETURNS timestamp(0) without time zone "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vlbrk.datevalue(vlbrk.to_datetime($1)) $$",

    // LineAmount(price, quantity[, discount]): price times quantity in currency arithmetic (four
    // decimals, ties to even), less the discount in percent rounded to two decimals. A number no
    // money can hold, or a product beyond the currency's range, gives no amount (Null).
    "CREATE OR REPLACE FUNCTION vlbrk.currency_of(double precision) RETURNS numeric LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT CASE WHEN $1 IS NULL THEN 0 WHEN NOT (pg_catalog.abs($1) <= 9.2e14::double precision) "
    "THEN NULL ELSE vlbrk.round_half_even($1::numeric, 4) END $$",
    "CREATE OR REPLACE FUNCTION vlbrk.lineamount(double precision, double precision) RETURNS double precision "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN pg_catalog.abs(x) <= 922337203685477.5807 "
    "THEN vlbrk.round_half_even(x, 4)::double precision END "
    "FROM (SELECT vlbrk.currency_of($2) * vlbrk.currency_of($1) AS x) AS y $$",
    "CREATE OR REPLACE FUNCTION vlbrk.lineamount(double precision, double precision, double precision) "
    "RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
    "SELECT vlbrk.round_half_even(vlbrk.round(a - a * p / 100.0::double precision, 2)::numeric, 4)::double precision "
    "FROM (SELECT vlbrk.lineamount($1, $2) AS a, vlbrk.currency_of($3)::double precision AS p) AS x $$",

    // NextNumber(name): the next number of the counter of that name in the table NumCntr (rows Tbl,
    // Cntr), drawn in the writer's transaction: the row stays locked until it ends, so a second
    // writer waits and takes the number after, and a write rolled back gives its number back.
    // A key's default in the description draws it so.
    "CREATE OR REPLACE FUNCTION vlbrk.nextnumber(text) RETURNS bigint LANGUAGE plpgsql VOLATILE "
    "SET search_path = vlbrk, pg_catalog AS $$ DECLARE n bigint; BEGIN "
    "UPDATE vlbrk.numcntr SET cntr = cntr + 1 WHERE tbl = $1 RETURNING cntr INTO n; "
    "IF n IS NULL THEN RAISE EXCEPTION 'The counter % is missing from NumCntr', $1; END IF; RETURN n; END $$",

    // The data mark of this database: a counter that each statement writing one of its tables
    // moves, inside the writer's transaction, so that the mark moves when the write commits (never
    // for one rolled back) and only for this database. Writers take the database's write lock
    // anyway, so its one row makes none of them wait; the trigger's function runs as its owner,
    // so that any user who may write a table may move the mark.
    "CREATE TABLE IF NOT EXISTS vlbrk.data_mark (n bigint NOT NULL)",
    "INSERT INTO vlbrk.data_mark (n) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM vlbrk.data_mark)",
    "GRANT SELECT ON vlbrk.data_mark TO PUBLIC",
    "CREATE OR REPLACE FUNCTION vlbrk.move_data_mark() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = pg_catalog AS $$ BEGIN UPDATE vlbrk.data_mark SET n = n + 1; RETURN NULL; END $$",
    // The tables made before the mark was kept get its trigger (new ones get it when made).
    "DO $$ DECLARE t pg_catalog.regclass; BEGIN FOR t IN SELECT c.oid::pg_catalog.regclass FROM pg_catalog.pg_class c "
    "WHERE c.relnamespace = 'vlbrk'::pg_catalog.regnamespace AND c.relkind = 'r' AND c.relname <> 'data_mark' LOOP "
    "EXECUTE pg_catalog.format('CREATE OR REPLACE TRIGGER zz_vlbrk_mark AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
    "ON %s FOR EACH STATEMENT EXECUTE FUNCTION vlbrk.move_data_mark()', t); END LOOP; END $$",
};

// Round(value[, places]) for every type the SQL may give either: a literal with a point is
// numeric on the server, a whole one integer or bigint, a column double, currency or bigint. Each
// pair of types has its own form, so that the server's own round (numeric, integer) never wins.
// As on the file: a whole number stays whole with no places, and rounding it to the left gives
// Null beyond the 64-bit integers; any other result is a double.
QStringList roundForms()
{
    static const char* const Places[] = {"integer", "bigint", "numeric", "double precision"};
    const QString head = QStringLiteral("CREATE OR REPLACE FUNCTION vlbrk.round(%1, %2) RETURNS %3 "
                                        "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT %4 $$");
    QStringList out;
    for (const char* p : Places) {
        const QString places = QLatin1String(p);
        out << head.arg(QStringLiteral("double precision"), places, QStringLiteral("double precision"),
                        QStringLiteral("vlbrk.round_double($1, vlbrk.places($2))"))
            << head.arg(QStringLiteral("numeric"), places, QStringLiteral("double precision"),
                        QStringLiteral("vlbrk.round_double(vlbrk.as_double($1), vlbrk.places($2))"))
            << head.arg(QStringLiteral("bigint"), places, QStringLiteral("double precision"),
                        QStringLiteral("CASE WHEN vlbrk.places($2) >= 0 THEN vlbrk.round_double($1::double precision, "
                                       "vlbrk.places($2)) ELSE vlbrk.whole(vlbrk.round_double($1::double precision, "
                                       "vlbrk.places($2)))::double precision END"))
            << head.arg(QStringLiteral("integer"), places, QStringLiteral("double precision"),
                        QStringLiteral("vlbrk.round($1::bigint, $2)"));
    }
    const QString one = QStringLiteral("CREATE OR REPLACE FUNCTION vlbrk.round(%1) RETURNS %2 "
                                       "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT %3 $$");
    out << one.arg(QStringLiteral("double precision"), QStringLiteral("double precision"),
                   QStringLiteral("vlbrk.round_double($1, 0)"))
        << one.arg(QStringLiteral("numeric"), QStringLiteral("double precision"),
                   QStringLiteral("vlbrk.round_double(vlbrk.as_double($1), 0)"))
        << one.arg(QStringLiteral("bigint"), QStringLiteral("bigint"), QStringLiteral("$1"))
        << one.arg(QStringLiteral("integer"), QStringLiteral("bigint"), QStringLiteral("$1::bigint"));
    return out;
}

}  // namespace

QStringList serverFunctionsSql()
{
    QStringList out;
    for (const char* s : Statements)
        out << QString::fromUtf8(s);
    out << roundForms();
    for (const char* s : AfterRound)
        out << QString::fromUtf8(s);
    out << QStringLiteral("COMMENT ON SCHEMA vlbrk IS '%1'").arg(serverFunctionsMark());
    return out;
}

}  // namespace db::pg
