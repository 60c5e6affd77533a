#pragma once

// The SELECT analyser: its lexer and keyword table, the parser, and the parse tree that resolves
// each selected column to the table it comes from.
#include "data/parserselect/selectlexer.h"
#include "data/parserselect/selectparser.h"
#include "data/parserselect/selecttree.h"
