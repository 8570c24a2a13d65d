// What the emulated display asks of the machine around it: pacing, events and the retrace clock.
#pragma once

// After each presented frame: paces presentation and refreshes the window.
void machineFramePresented();
// From the Escape test: timed events (--stop-after, snapshots), window events, palette refresh.
void machinePoll();
// Returns at the start of the next vertical retrace (70 per second of machine time).
void machineWaitForRetrace();
// Whether the beam is in the vertical retrace now (bit 3 of port 3DAh).
bool machineInRetrace();
