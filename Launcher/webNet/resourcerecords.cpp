#include "resourcerecords.h"

void clearResInfoList(SResInfoAry &list)
{
    // Copying first leaves the list empty before any record is destroyed.
    const SResInfoAry records = list;
    list.clear();
    qDeleteAll(records);
}
