#pragma once
// What a program does once before it uses sockets.

// A write to a connection the peer has closed must come back as an error (EPIPE), not end the process with
// SIGPIPE: the signal is ignored from then on.
void StartSocketLayer();
