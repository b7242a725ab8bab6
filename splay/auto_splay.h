#pragma once
// Auto-splay: proposes the grid tilt and the difference angles of a design
// for an audience, under the rigging rules, and explains the proposal with
// figures.
//
// Geometry and audience: splay/splay_request.h. Air 20 °C, 50 %,
// 1013.25 hPa, 343 m/s, absorption on; flat filter.
//
// A band level at a receiver is the band-averaged complex sum of the boxes
// (bands/band_average.h), each box as componentResponse gives it. The target
// at a receiver is slope · log2(d / d0), d0 the nearest receiver's distance.
// Every receiver of a zone weighs the zone's weight shared among its
// receivers (by default the zone's length, so that every metre of seats
// counts the same). The summary figure is the mean over bands 11..20
// (1 kHz to 8 kHz) of the weighted standard deviation over all receivers of
// (level - target - that band's weighted mean); lower is more even.
//
// A proposal passes checkStacking with no angle changed, has a whole-degree
// grid no higher than 2° above the line from the reference point to the
// highest far seat of any zone (the far end seen at the largest elevation),
// and its splays between line boxes grow from top to bottom with
// one one-degree reversal at most, none at 0° unless allowed, neighbours at
// most maxStep apart (splay/splay_limits.h). Infeasible requests still get
// the best such design, with plain statements in unreached.
//
// With gain shading asked for, the proposal's gains lie on the gain grid
// (0 to -12 dB in 0.5 dB steps), chosen after its angles, so that close rows
// are not louder than the target asks: its summary is never worse than the
// unshaded proposal's and its mean level (1-8 kHz, all zones) at most 1.5 dB
// below it. Without shading the gains stay as they are.
//
// Same input, same output: the search is deterministic (its work is counted
// in designs, never in time).

#include "splay/splay_request.h"
#include "splay/splay_result.h"

namespace ksr {

// Runs the search. A request that fails checkSplayRequest gets the input
// design back as the proposal, unevaluated, with the check's message in
// unreached.
//
// The responses come from the model's response path, with a response cache
// the run owns and shares among its receiver fields (dropped when the run
// ends): nothing of the module's state is read or written, so the search
// may run on a worker thread while the host's thread goes on.
SplayResult autoSplay(const WorkingDesign& design, const SplayRequest& request, const SplayProgress& progress = {},
                      const SplayBudget& budget = {});

}  // namespace ksr
