"""rill: reading and rewriting the toolkit's files and driving runs of the engine.

The package never computes the model itself: every number it hands back was
printed by stormcalc.
"""
