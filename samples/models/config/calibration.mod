version 2.00
[phase_info]
0								// number of phases
[point_info]
0								// number of points
