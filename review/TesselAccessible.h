#pragma once
// The results list as screen readers and UI automation see it: a list whose items are the cards
// in display order, each named by its file name, described by its full path, with its selected
// state, and selectable through its actions. The list reports changes while an assistive tool
// listens.

class TTessel;
class TTesselItem;

// Makes the list's own interface the one Qt hands out for it; safe to call more than once.
void InstallTesselAccessibility();

void NotifyTesselChanged(TTessel* List);
void NotifyTesselSelection(TTessel* List, TTesselItem& Item);
void NotifyTesselFocus(TTessel* List, TTesselItem& Item);
void NotifyTesselNameChanged(TTessel* List, TTesselItem& Item);
// The entry goes away: its interface goes with it.
void ReleaseTesselItemAccessible(TTesselItem& Item);
