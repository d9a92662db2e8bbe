#pragma once
// The style of every screen: Fusion, with two things kept off start-up.
// The icons a widget asks for when it is made and shows only now and then
// (the menu bar's overflow arrow) are loaded when first drawn: loading one
// means asking every image plugin about it. And the panels of the graphical
// buttons come from the pictures the build stored, where one is stored for
// the panel's size, state and colours (see core/button.h).
class QStyle;

QStyle* Look_Style();
