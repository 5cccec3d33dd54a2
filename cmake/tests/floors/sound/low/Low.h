/*
 * An empty type with no includes, so this header depends on nothing else.
 */
#pragma once
struct Low {};
