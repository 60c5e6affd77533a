#pragma once

// The designer's page view of a 500-object design redrawn, and one arrow-key move of its
// selected object (model change and redraw), each against a bare QPainter loop drawing the
// same bands, boxes and texts on an image of the same size. Prints the figures.
void BenchDesignView(int rounds);
