version 2.00
[phase_info]
1								// number of phases
0	Inspect             	3			// phase data
1								// point numbers
3
2
[point_info]
3								// number of points
1	Edge                	0200	2	1	// point data
1	0	0002
1	482	682							// sensor id
0031	120	240	0																		// acquisition parameters
1									// number of filters
5	1.50	-0.25								  // filter parameters
1000	3.75	100.00								  // algorithm parameters
2	Hole                	0400	0	2	// point data
1	0	0003
1	482	682							// sensor id
0031	60	480	1																		// acquisition parameters
2									// number of filters
5	1.50	-0.25								  // filter parameters
2	0.50									  // filter parameters
1000	2.50	50.00	0.75							  // algorithm parameters
3	Face                	0100	2	4	// point data
1	-3	0000
1	482	682							// sensor id
0030	120	240																			// acquisition parameters
0									// number of filters
1000	3.00									  // algorithm parameters
