/*
 * One empty type without includes; any dependency comes from the file that includes it.
 */
#pragma once
struct High {};
