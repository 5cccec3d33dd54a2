# Expects the table check to stop at the NPC tables when the content tree lacks NPCList.txt: a copy without the
# file goes through CorruptTable.cmake with nothing appended. Arguments: TABLECHECK, SOURCE, WORK as there.
set(stripped ${WORK}-source)
file(REMOVE_RECURSE ${stripped})
file(COPY ${SOURCE}/ DESTINATION ${stripped})
file(GLOB_RECURSE lists ${stripped}/*/NPCList.txt)
file(REMOVE ${lists})
set(SOURCE ${stripped})
set(TABLE NPC_Func.txt)
set(TEXT "")
set(EXPECT "NPC tables +FAILED: [^\n]*NPCList.txt: cannot be opened")
include(${CMAKE_CURRENT_LIST_DIR}/CorruptTable.cmake)
file(REMOVE_RECURSE ${stripped})
