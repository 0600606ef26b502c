// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Folvin09 part writes or reads.
#ifndef FOLVIN09_H
#define FOLVIN09_H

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
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P0DB    = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
sfr P1DB    = 0x8C;
sfr P2IO    = 0x8D;
sfr P2PU    = 0x8E;
sfr P2OD    = 0x8F;
sfr P2DB    = 0x91;
sfr P3IO    = 0x92;
sfr P3PU    = 0x93;
sfr P3OD    = 0x94;
sfr P3DB    = 0x95;
sfr P4      = 0x96;
sfr P4IO    = 0x97;
sfr P4PU    = 0x98;
sfr P4OD    = 0x99;
sfr P4DB    = 0x9A;
sfr PSR2    = 0x9B;
sfr PSR3    = 0x9C;
sfr PCI     = 0x9D;
sfr SCCR    = 0x9E;
sfr ADCM    = 0x9F;
sfr ADCM1   = 0xA1;
sfr ADCRH   = 0xA2;
sfr ADCRL   = 0xA3;
sfr IE1     = 0xA4;
sfr IE2     = 0xA5;
sfr IE3     = 0xA6;
sfr BCCR    = 0xA7;
sfr BODR    = 0xA9;
sfr EIEDGE  = 0xAA;
sfr EIPOLA  = 0xAB;
sfr EIBOTH  = 0xAC;
sfr EIFLAG  = 0xAD;
sfr EIENAB  = 0xAE;
sfr UCTRL1  = 0xAF;
sfr UCTRL2  = 0xB1;
sfr UCTRL3  = 0xB2;
sfr UBAUD   = 0xB3;
sfr USTAT   = 0xB4;
sfr UDATA   = 0xB5;
sfr WDTR    = 0xB6;
sfr WDTMR   = 0xB7;
sfr T0CR    = 0xB8;
sfr T0CR1   = 0xB9;
sfr T0DRH   = 0xBA;
sfr T0DRL   = 0xBB;
sfr PWM0PRH = 0xBC;
sfr PWM0PRL = 0xBD;
sfr PWM0DRH = 0xBE;
sfr PWM0DRL = 0xBF;
sfr T1CR    = 0xC0;
sfr T1CR1   = 0xC1;
sfr T1DRH   = 0xC2;
sfr T1DRL   = 0xC3;
sfr PWM1PRH = 0xC4;
sfr PWM1PRL = 0xC5;
sfr PWM1DRH = 0xC6;
sfr PWM1DRL = 0xC7;
sfr T2CR    = 0xC8;
sfr T2CR1   = 0xC9;
sfr T2DRH   = 0xCA;
sfr T2DRL   = 0xCB;
sfr PWM2PRH = 0xCC;
sfr PWM2PRL = 0xCD;
sfr PWM2DRH = 0xCE;
sfr PWM2DRL = 0xCF;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
