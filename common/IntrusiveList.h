#pragma once
// Head-linked lists of records that carry their own `prev` and `next` links (busy and free lists of the pools).

template <class Record> void UnlinkRecord(Record*& head, Record* record)
{
    if (record->prev)
        record->prev->next = record->next;
    else
        head = record->next;
    if (record->next)
        record->next->prev = record->prev;
    record->prev = record->next = nullptr;
}

template <class Record> void PushRecordFront(Record*& head, Record* record)
{
    record->prev = nullptr;
    record->next = head;
    if (head)
        head->prev = record;
    head = record;
}
