// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Ulvar01 part writes or reads.
// IE0 is a register of its own here (interrupt enable 0), not a bit of TCON.
#ifndef ULVAR01_H
#define ULVAR01_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P0DB    = 0x89;
sfr P1IO    = 0x8A;
sfr P1PU    = 0x8B;
sfr P1OD    = 0x8C;
sfr P1DB    = 0x8D;
sfr P2IO    = 0x8E;
sfr P2PU    = 0x8F;
sfr P2OD    = 0x91;
sfr P2DB    = 0x92;
sfr PSR0    = 0x93;
sfr PSR1    = 0x94;
sfr SCCR    = 0x95;
sfr ADCM    = 0x96;
sfr ADCM2   = 0x97;
sfr ADCRH   = 0x99;
sfr ADCRL   = 0x9A;
sfr BCCR    = 0x9B;
sfr EIEDGE  = 0x9C;
sfr EIPOLA  = 0x9D;
sfr EIFLAG  = 0x9E;
sfr EIENAB  = 0x9F;
sfr IE0     = 0xA1;
sfr IE1     = 0xA2;
sfr IE2     = 0xA3;
sfr IE3     = 0xA4;
sfr T0CR    = 0xA5;
sfr T0DR    = 0xA6;
sfr T1CR    = 0xA7;
sfr T1DR    = 0xA9;
sfr PWM1HR  = 0xAA;
sfr PWM1PR  = 0xAB;
sfr PWM1DR  = 0xAC;
sfr WDTR    = 0xAD;
sfr WDTMR   = 0xAE;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
