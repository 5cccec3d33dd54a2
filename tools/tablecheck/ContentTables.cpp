#include "tools/tablecheck/TableList.h"

TableList ContentTables()
{
    return {};
}
