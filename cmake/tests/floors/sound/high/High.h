/*
 * Declares one empty type and includes nothing, so including it adds no further dependency.
 */
#pragma once
struct High {};
