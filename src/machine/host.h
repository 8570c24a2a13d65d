// What the emulated display asks of the host that runs the machine: pacing, events and the retrace clock.
#pragma once

struct Pc;

// After each presented frame: paces presentation and refreshes the window.
void machineFramePresented(Pc& pc);
// From the Escape test: timed events (--stop-after, snapshots), window events, palette refresh.
void machinePoll(Pc& pc);
// Returns at the start of the next vertical retrace (70 per second of machine time).
void machineWaitForRetrace(Pc& pc);
// Whether the beam is in the vertical retrace now (bit 3 of port 3DAh).
bool machineInRetrace(const Pc& pc);
